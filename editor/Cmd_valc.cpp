/*
 * Builds the dialog that assigns a value, or the result of one operation on two values, to a
 * numeric variable, and moves its settings to and from a command's keys. LoadCommand fills the
 * variable list from the controller's names, selects the stored entries, then calls cmbCalcChange
 * so the right value box matches the loaded operator. SaveCommand writes the same keys back. The
 * order of the operator list's items must match keys::CalcWords, because both directions map
 * between the two by index.
 */
#include "editor/Cmd_valc.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "core/cmd_keys.h"
#include "editor/Cmd_controls.h"

namespace editor {

namespace keys = core::cmdkeys::ValueCtrl;

TfrmCmdValueCtrl::TfrmCmdValueCtrl(QWidget* owner)
    : TCommandDialog(owner, "frmCmdValueCtrl", "数値変数の制御", "help_cmdvaluectrl.htm", TDialogKeys::OkAndCancel) {
    auto* layout = new QVBoxLayout(Body);
    layout->addWidget(Header("数値、または計算した結果を、数値変数に代入します", Body));
    auto* grid = new QGridLayout();
    layout->addLayout(grid);
    layout->addStretch(1);
    grid->addWidget(Caption("代入先の変数", Body), 0, 0);
    grid->addWidget(Caption("代入する値や数式", Body), 0, 2);
    cmbValueVar = NewList(Body, "cmbValueVar");
    cmbLeftValue = NewControl<TValueCombo>(Body, "cmbLeftValue");
    cmbCalc = NewList(Body, "cmbCalc", {"", "＋", "－", "×", "÷", "mod"});
    cmbRightValue = NewControl<TValueCombo>(Body, "cmbRightValue");
    grid->addWidget(cmbValueVar, 1, 0);
    grid->addWidget(Caption("＝", Body), 1, 1);
    grid->addWidget(cmbLeftValue, 1, 2);
    grid->addWidget(cmbCalc, 1, 3);
    grid->addWidget(cmbRightValue, 1, 4);

    // Picking an operator enables or disables the right value at once.
    connect(cmbCalc, &QComboBox::currentIndexChanged, this, [this] { cmbCalcChange(); });
    // Both value boxes share one drop-down handler; each lambda passes its own box, so the keypad
    // opens under the box that dropped down.
    cmbLeftValue->OnDropDown = [this] { cmbValueDropDown(cmbLeftValue); };
    cmbRightValue->OnDropDown = [this] { cmbValueDropDown(cmbRightValue); };
}

void TfrmCmdValueCtrl::LoadCommand(const core::TZorbelCommand& command) {
    FillCombo(cmbValueVar, ValueVarNames(ZorbelCtrl, false));
    ComboSelectText(cmbValueVar, command.ReadString(keys::ValueVar, keys::ValueVarDefault));
    SetTextOf(cmbLeftValue, command.ReadString(keys::LeftValue, keys::LeftValueDefault));
    SetTextOf(cmbRightValue, command.ReadString(keys::RightValue, keys::RightValueDefault));
    // The empty word is item 0 already; only an operator's word moves the list.
    const int calc = WordIndex(keys::CalcWords, command.ReadString(keys::Calc, keys::CalcDefault));
    // Any result not above 0, such as a word that is not in the list, falls back to item 0, the
    // plain assignment.
    cmbCalc->setCurrentIndex(calc > 0 ? calc : 0);
    // Called directly because setCurrentIndex emits no change signal when the index is already the
    // one set, and the right box's state would then keep whatever it had from an earlier load.
    cmbCalcChange();
}

void TfrmCmdValueCtrl::SaveCommand(core::TZorbelCommand& command) {
    command.WriteString(keys::ValueVar, ComboGetText(cmbValueVar));
    command.WriteString(keys::LeftValue, TextOf(cmbLeftValue));
    command.WriteString(keys::RightValue, TextOf(cmbRightValue));
    const int calc = cmbCalc->currentIndex();
    // Only an index inside CalcWords is written as a word: for example, item 3 writes
    // CalcWords[3]. Item 0, or an index past the end of the list, is stored as CalcNone.
    if (calc > 0 && calc < static_cast<int>(keys::CalcWords.size())) {
        command.WriteString(keys::Calc, keys::CalcWords[static_cast<size_t>(calc)]);
    } else {
        // A plain assignment never keeps a right value.
        command.WriteString(keys::Calc, keys::CalcNone);
        command.WriteString(keys::RightValue, "");
    }
}

void TfrmCmdValueCtrl::cmbCalcChange() { cmbRightValue->setEnabled(cmbCalc->currentIndex() > 0); }

void TfrmCmdValueCtrl::cmbValueDropDown(QComboBox* sender) { PopupKeypad(sender, 2, ZorbelCtrl); }

}  // namespace editor
