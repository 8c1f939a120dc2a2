/*
 * Builds the @StringInput dialog: a title, a message and a string-variable list stacked in one
 * column, each read from and written to its own key. LoadCommand fills the list of string
 * variables before selecting the stored one. SaveCommand writes all three keys over the existing
 * parameters without clearing them.
 */
#include "editor/Cmd_stri.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "core/cmd_keys.h"
#include "editor/Cmd_controls.h"

namespace editor {

namespace keys = core::cmdkeys::StringInput;

TfrmCmdStringInput::TfrmCmdStringInput(QWidget* owner)
    : TCommandDialog(owner, "frmCmdStringInput", "文字列の入力", "help_cmdstrinput.htm", TDialogKeys::CancelOnly) {
    auto* layout = new QVBoxLayout(Body);
    layout->addWidget(Header("テキスト入力ダイアログを表示し、テキストを入力します", Body));
    layout->addWidget(Caption("ダイアログのタイトル", Body));
    edtCaption = NewControl<QLineEdit>(Body, "edtCaption");
    layout->addWidget(edtCaption);
    layout->addWidget(Caption("ダイアログに表示するメッセージ", Body));
    edtText = NewControl<QLineEdit>(Body, "edtText");
    layout->addWidget(edtText);
    layout->addWidget(Caption("代入先の文字列変数", Body));
    cmbStringVar = NewList(Body, "cmbStringVar");
    layout->addWidget(cmbStringVar);
    // The stretch keeps the controls at the top when the dialog grows taller.
    layout->addStretch(1);
}

void TfrmCmdStringInput::LoadCommand(const core::TZorbelCommand& command) {
    FillCombo(cmbStringVar, StringVarNames(ZorbelCtrl, false));
    SetTextOf(edtCaption, command.ReadString(keys::Caption, keys::CaptionDefault));
    SetTextOf(edtText, command.ReadString(keys::Text, keys::TextDefault));
    // Selected only after the list was filled at the top of this method; in the other order the
    // stored name could not be found.
    ComboSelectText(cmbStringVar, command.ReadString(keys::StringVar, keys::StringVarDefault));
}

void TfrmCmdStringInput::SaveCommand(core::TZorbelCommand& command) {
    command.WriteString(keys::Caption, TextOf(edtCaption));
    command.WriteString(keys::Text, TextOf(edtText));
    command.WriteString(keys::StringVar, ComboGetText(cmbStringVar));
}

}  // namespace editor
