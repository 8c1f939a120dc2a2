/*
 * Builds the @Sound dialog, a sound-file row and three exclusive playback choices, and maps those
 * choices onto two stored flags. Wait is stored as Wait on and Protect on, Protect as Wait off and
 * Protect on, and Free as both off. LoadCommand tests Wait before Protect, so a stored Wait wins
 * whatever Protect holds.
 */
#include "editor/Cmd_sou.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/cmd_keys.h"
#include "editor/Cmd_controls.h"
#include "platform/dialogs.h"

namespace editor {

namespace keys = core::cmdkeys::Sound;

namespace {

// The parent must already have a layout, which is why the constructor creates the group's layout
// before the first call.
QRadioButton* Radio(QWidget* parent, const char* name, const char* text) {
    auto* radio = NewControl<QRadioButton>(parent, name);
    radio->setText(QString::fromUtf8(text));
    parent->layout()->addWidget(radio);
    return radio;
}

}  // namespace

TfrmCmdSound::TfrmCmdSound(QWidget* owner)
    : TCommandDialog(owner, "frmCmdSound", "効果音を鳴らす", "help_cmdsound.htm", TDialogKeys::OkAndCancel) {
    auto* grid = new QGridLayout(Body);
    AddFileRow(grid, 0, Body, "効果音ファイルの指定", edtFileName, btnFileNameSet);
    auto* group = new QGroupBox(QString::fromUtf8("再生中の動作"), Body);
    new QVBoxLayout(group);
    rbPlayWait = Radio(group, "rbPlayWait", "再生が終わるまで次のコマンドを実行しない");
    rbPlayProtect = Radio(group, "rbPlayProtect", "再生が終わるまで次の効果音を再生しない");
    rbPlayFree = Radio(group, "rbPlayFree", "再生中に次の効果音を再生できる");
    grid->addWidget(group, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);

    connect(btnFileNameSet, &QPushButton::clicked, this, [this] { plat::Guarded([this] { btnFileNameSetClick(); }); });
}

void TfrmCmdSound::LoadCommand(const core::TZorbelCommand& command) {
    SetTextOf(edtFileName, command.ReadString(keys::FileName, keys::FileNameDefault));
    // The dialog's own defaults: a new sound holds the script until it has played.
    if (command.ReadBool(keys::Wait, true))
        rbPlayWait->setChecked(true);
    else if (command.ReadBool(keys::Protect, true))
        rbPlayProtect->setChecked(true);
    else
        rbPlayFree->setChecked(true);
}

// Writes only these three keys over the existing parameters; Protect is the negation of Free, so
// it is on for the Wait choice as well.
void TfrmCmdSound::SaveCommand(core::TZorbelCommand& command) {
    command.WriteString(keys::FileName, TextOf(edtFileName));
    command.WriteBool(keys::Wait, rbPlayWait->isChecked());
    command.WriteBool(keys::Protect, !rbPlayFree->isChecked());
}

// Without a control there is nothing to choose from; an empty result leaves the file name as it
// was.
void TfrmCmdSound::btnFileNameSetClick() {
    if (ZorbelCtrl == nullptr) return;
    const std::string name = ChooseDataFile(*ZorbelCtrl, kSoundFileFilter);
    if (!name.empty()) SetTextOf(edtFileName, name);
}

}  // namespace editor
