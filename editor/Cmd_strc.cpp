/*
 * Adds a string-variable list above the base text dialog's tool bar and editor, without the wait
 * and key tools, and stores the chosen variable together with the dialog's Text.
 */
#include "editor/Cmd_strc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/cmd_keys.h"
#include "editor/Cmd_controls.h"
#include "editor/Oqy_ctrl.h"

namespace editor {

namespace keys = core::cmdkeys::StringCtrl;

TfrmCmdStringCtrl::TfrmCmdStringCtrl(QWidget* owner)
    : TTextCommandDialog(owner, "frmCmdStringCtrl", "文字列変数の制御", "help_cmdstringctrl.htm",
                         TDialogKeys::OkAndCancel, false) {
    auto* row = new QHBoxLayout();
    row->addWidget(Caption("代入先変数", Body));
    cmbStringVar = NewControl<QComboBox>(Body, "cmbStringVar");
    cmbStringVar->setMinimumWidth(200);
    row->addWidget(cmbStringVar);
    row->addStretch(1);
    // Inserted at index 0, so the variable row sits above the tool bar and editor that the base
    // already placed in BodyLayout.
    BodyLayout->insertLayout(0, row);
    resize(520, 360);
}

void TfrmCmdStringCtrl::LoadCommand(const core::TZorbelCommand& command) {
    // The list is filled before the stored name is selected, so that name can be found in it.
    FillCombo(cmbStringVar, StringVarNames(ZorbelCtrl, false));
    ComboSelectText(cmbStringVar, command.ReadString(keys::StringVar, keys::StringVarDefault));
    Text = command.ReadString(keys::Text, keys::TextDefault);
    TextToMemo();
}

void TfrmCmdStringCtrl::SaveCommand(core::TZorbelCommand& command) {
    command.WriteString(keys::StringVar, ComboGetText(cmbStringVar));
    // Text is written as it stands; the editor's contents reach it through MemoToText, which the
    // base's btnOKClick runs before accepting.
    command.WriteString(keys::Text, Text);
}

}  // namespace editor
