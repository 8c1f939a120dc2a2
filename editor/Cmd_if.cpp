/*
 * Builds the editor dialog for a comparison command as a stacked widget with two pages, one for
 * numeric variables and one for string variables; the variable-type list picks the page.
 * LoadCommand fills both variable lists from the controller, reads the stored type and fills only
 * the matching page. SaveCommand writes the type and then reads only the page that list selects,
 * so edits on the hidden page are dropped. Each operator list's item order must match its word
 * array, because the item index is the link in both directions.
 */
#include "editor/Cmd_if.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/cmd_keys.h"
#include "editor/Cmd_controls.h"

namespace editor {

namespace keys = core::cmdkeys::If;

namespace {

// Writes the selected item's word; nothing when no item is selected.
template <size_t N>
void WriteCompare(core::TZorbelCommand& command, const QComboBox* list, const std::array<const char*, N>& words) {
    // currentIndex() is -1 when nothing is selected, and the bound check also skips any index past
    // the word array. In either case the Compare key is not written, so the command keeps whatever
    // it already held. For example, item 2 of the numeric list writes CompareValueWords[2].
    const int index = list->currentIndex();
    if (index >= 0 && index < static_cast<int>(N)) command.WriteString(keys::Compare, words[static_cast<size_t>(index)]);
}

}  // namespace

TfrmCmdIf::TfrmCmdIf(QWidget* owner)
    : TCommandDialog(owner, "frmCmdIf", "条件分岐コマンド", "help_cmdif.htm", TDialogKeys::OkAndCancel) {
    auto* layout = new QVBoxLayout(Body);
    layout->addWidget(Header("指定した条件によりスクリプトを制御します", Body));
    layout->addWidget(Caption("対象とする変数属性", Body));
    cmbVariableType = NewList(Body, "cmbVariableType", {"数値変数", "文字列変数"});
    layout->addWidget(cmbVariableType);

    Notebook = NewControl<QStackedWidget>(Body, "Notebook");
    Value = NewControl<QWidget>(Notebook, "Value");
    String = NewControl<QWidget>(Notebook, "String");
    Notebook->addWidget(Value);
    Notebook->addWidget(String);
    layout->addWidget(Notebook);

    auto* value = new QGridLayout(Value);
    value->addWidget(Caption("比較対象変数", Value), 0, 0);
    value->addWidget(Caption("比較演算式", Value), 0, 1);
    value->addWidget(Caption("比較変数/値", Value), 0, 2);
    cmbValue1 = NewList(Value, "cmbValue1");
    // These items map to keys::CompareValueWords by position, through WordIndex on load and
    // WriteCompare on save. Reordering or adding items here without changing the array in the same
    // way mismatches operators.
    cmbValueComp = NewList(Value, "cmbValueComp", {"＝", "≠", "＜", "＞", "≦", "≧"});
    cmbValue2 = NewControl<TValueCombo>(Value, "cmbValue2");
    // Names between percent signs and typed values both want room.
    cmbValue1->setMinimumWidth(140);
    cmbValue2->setMinimumWidth(140);
    value->addWidget(cmbValue1, 1, 0);
    value->addWidget(cmbValueComp, 1, 1);
    value->addWidget(cmbValue2, 1, 2);
    value->setRowStretch(2, 1);

    auto* string = new QGridLayout(String);
    string->addWidget(Caption("比較対象変数", String), 0, 0);
    string->addWidget(Caption("比較演算式", String), 0, 1);
    string->addWidget(Caption("比較対象文字列", String), 0, 2);
    cmbString1 = NewList(String, "cmbString1");
    // The three items map by position onto keys::CompareStringWords, in the same way as the
    // numeric list.
    cmbStringComp = NewList(String, "cmbStringComp", {"＝", "≠", "⊆"});
    edtString2 = NewControl<QLineEdit>(String, "edtString2");
    string->addWidget(cmbString1, 1, 0);
    string->addWidget(cmbStringComp, 1, 1);
    string->addWidget(edtString2, 1, 2);
    string->setRowStretch(2, 1);

    // The signal only fires when the index actually changes. This is why LoadCommand still calls
    // cmbVariableTypeChange itself.
    connect(cmbVariableType, &QComboBox::currentIndexChanged, this, [this] { cmbVariableTypeChange(); });
    // Opening the right-hand value field runs PopupKeypad on it instead of the usual drop-down
    // behaviour.
    cmbValue2->OnDropDown = [this] { cmbValueDropDown(); };
}

void TfrmCmdIf::LoadCommand(const core::TZorbelCommand& command) {
    // Both name lists are filled before any selection is made, so that ComboSelectText can find
    // the stored variable names.
    FillCombo(cmbValue1, ValueVarNames(ZorbelCtrl, true));
    FillCombo(cmbString1, StringVarNames(ZorbelCtrl, true));
    const std::string type = command.ReadString(keys::VariableType, keys::VariableTypeDefault);
    const std::string compare = command.ReadString(keys::Compare, keys::CompareDefault);
    // Both operator lists are cleared first, so the page that is not loaded shows no operator left
    // over from an earlier command.
    cmbValueComp->setCurrentIndex(-1);
    cmbStringComp->setCurrentIndex(-1);
    // Any type other than the numeric word, including an unknown one, is loaded onto the string
    // page.
    if (type == keys::VariableTypeValue) {
        cmbVariableType->setCurrentIndex(0);
        cmbValueComp->setCurrentIndex(WordIndex(keys::CompareValueWords, compare));
        ComboSelectText(cmbValue1, command.ReadString(keys::Variable1, keys::Variable1Default));
        SetTextOf(cmbValue2, command.ReadString(keys::Variable2, keys::Variable2Default));
    } else {
        cmbVariableType->setCurrentIndex(1);
        cmbStringComp->setCurrentIndex(WordIndex(keys::CompareStringWords, compare));
        ComboSelectText(cmbString1, command.ReadString(keys::Variable1, keys::Variable1Default));
        SetTextOf(edtString2, command.ReadString(keys::Variable2, keys::Variable2Default));
    }
    // Called directly because setCurrentIndex emits nothing when the index is unchanged, which
    // would leave the wrong page showing.
    cmbVariableTypeChange();
}

void TfrmCmdIf::SaveCommand(core::TZorbelCommand& command) {
    // Only index 1 saves as a string comparison; any other index, including -1, saves as numeric.
    if (cmbVariableType->currentIndex() == 1) {
        command.WriteString(keys::VariableType, keys::VariableTypeString);
        WriteCompare(command, cmbStringComp, keys::CompareStringWords);
        command.WriteString(keys::Variable1, ComboGetText(cmbString1));
        command.WriteString(keys::Variable2, TextOf(edtString2));
    } else {
        command.WriteString(keys::VariableType, keys::VariableTypeValue);
        WriteCompare(command, cmbValueComp, keys::CompareValueWords);
        command.WriteString(keys::Variable1, ComboGetText(cmbValue1));
        command.WriteString(keys::Variable2, TextOf(cmbValue2));
    }
}

void TfrmCmdIf::cmbVariableTypeChange() {
    Notebook->setCurrentWidget(cmbVariableType->currentIndex() == 1 ? String : Value);
}

void TfrmCmdIf::cmbValueDropDown() { PopupKeypad(cmbValue2, 2, ZorbelCtrl); }

}  // namespace editor
