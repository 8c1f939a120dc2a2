#include "editor/Cmd_strc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/cmd_keys.h"
#include "editor/Oqy_ctrl.h"

namespace editor {

namespace keys = core::cmdkeys::StringCtrl;

TfrmCmdStringCtrl::TfrmCmdStringCtrl(QWidget* owner)
    : TTextCommandDialog(owner, "frmCmdStringCtrl", "文字列変数の制御", "help_cmdstringctrl.htm",
                         TDialogKeys::OkAndCancel, false) {
    auto* row = new QHBoxLayout();
    row->addWidget(Caption("代入先変数", Body));
    cmbStringVar = new QComboBox(Body);
    cmbStringVar->setObjectName(QStringLiteral("cmbStringVar"));
    cmbStringVar->setMinimumWidth(200);
    row->addWidget(cmbStringVar);
    row->addStretch(1);
    BodyLayout->insertLayout(0, row);
    resize(520, 360);
}

void TfrmCmdStringCtrl::LoadCommand(const core::TZorbelCommand& command) {
    plat::TStringList names;
    if (ZorbelCtrl != nullptr && ZorbelCtrl->Variables) {
        core::TVariableListOption option;
        option.Decorate = true;
        option.Plain = true;
        option.Scoped = true;
        ZorbelCtrl->Variables->GetStringVarList(names, option);
    }
    FillCombo(cmbStringVar, names);
    ComboSelectText(cmbStringVar, command.ReadString(keys::StringVar, keys::StringVarDefault));
    Text = command.ReadString(keys::Text, keys::TextDefault);
    TextToMemo();
}

void TfrmCmdStringCtrl::SaveCommand(core::TZorbelCommand& command) {
    command.WriteString(keys::StringVar, ComboGetText(cmbStringVar));
    command.WriteString(keys::Text, Text);
}

}  // namespace editor
