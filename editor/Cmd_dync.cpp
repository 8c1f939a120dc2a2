/*
 * Edits the single value of a dynamic layer clear command, the AttrID, in an editable combo box.
 * The box loads "0" when the key is absent and is written back as its text.
 */
#include "editor/Cmd_dync.h"

#include <QVBoxLayout>

#include "core/cmd_keys.h"
#include "editor/Cmd_controls.h"

namespace editor {

namespace keys = core::cmdkeys::DynamicLayerClear;

TfrmCmdDynamicLayerClear::TfrmCmdDynamicLayerClear(QWidget* owner)
    : TCommandDialog(owner, "frmCmdDynamicLayerClear", "ダイナミックレイヤーの消去", "help_cmddynalayclear.htm",
                     TDialogKeys::OkAndCancel) {
    auto* layout = new QVBoxLayout(Body);
    layout->addWidget(Header("ダイナミックレイヤーを消去します", Body));
    layout->addWidget(Caption("※上級者向けの設定です （変更しないでください）", Body));
    layout->addWidget(Caption("AttrID （0～999まで）", Body));
    cmbAttrID = NewControl<TValueCombo>(Body, "cmbAttrID");
    layout->addWidget(cmbAttrID);
    layout->addStretch(1);
    cmbAttrID->OnDropDown = [this] { cmbAttrIDDropDown(); };
}

// The id is stored as typed, even outside 0 to 999.
void TfrmCmdDynamicLayerClear::LoadCommand(const core::TZorbelCommand& command) {
    SetTextOf(cmbAttrID, command.ReadString(keys::AttrID, "0"));
}

void TfrmCmdDynamicLayerClear::SaveCommand(core::TZorbelCommand& command) {
    command.WriteString(keys::AttrID, TextOf(cmbAttrID));
}

// Mode 0 offers digits only, with no variables to choose from.
void TfrmCmdDynamicLayerClear::cmbAttrIDDropDown() { PopupKeypad(cmbAttrID, 0, ZorbelCtrl); }

}  // namespace editor
