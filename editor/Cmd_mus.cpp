/*
 * The dialog of @Music: a file field with a browse button, above a loop checkbox and a count
 * combo. An empty Loop parameter means no limit. LoadCommand ticks the box only for a non-empty
 * Loop, and SaveCommand writes an empty Loop whenever the box is off, so the two keep each other's
 * meaning.
 */
#include "editor/Cmd_mus.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "core/cmd_keys.h"
#include "editor/Cmd_controls.h"
#include "platform/dialogs.h"

namespace editor {

namespace keys = core::cmdkeys::Music;

TfrmCmdMusic::TfrmCmdMusic(QWidget* owner)
    : TCommandDialog(owner, "frmCmdMusic", "音楽の演奏", "help_cmdmusic.htm", TDialogKeys::OkAndCancel) {
    auto* grid = new QGridLayout(Body);
    AddFileRow(grid, 0, Body, "音楽ファイルの指定", edtFileName, btnFileNameSet);
    chkLoopCount = NewCheck(Body, "chkLoopCount", "指定回数ループしたら演奏をやめる");
    grid->addWidget(chkLoopCount, 2, 0, 1, 2);
    cmbLoopCount = NewControl<TValueCombo>(Body, "cmbLoopCount");
    grid->addWidget(cmbLoopCount, 3, 0);
    grid->addWidget(Caption("回ループする", Body), 3, 1);
    grid->setRowStretch(4, 1);

    connect(chkLoopCount, &QCheckBox::toggled, this, [this] { chkLoopCountClick(); });
    connect(btnFileNameSet, &QPushButton::clicked, this, [this] { plat::Guarded([this] { btnFileNameSetClick(); }); });
    cmbLoopCount->OnDropDown = [this] { cmbLoopCountDropDown(); };
}

void TfrmCmdMusic::LoadCommand(const core::TZorbelCommand& command) {
    SetTextOf(edtFileName, command.ReadString(keys::FileName, keys::FileNameDefault));
    const std::string loop = command.ReadString(keys::Loop, "");
    SetTextOf(cmbLoopCount, loop);
    // A count typed while the box is unticked is kept in the combo but never saved.
    chkLoopCount->setChecked(!loop.empty());
    // Called directly because setChecked emits toggled only on a change, and the combo's enabled
    // state must follow the loaded value.
    chkLoopCountClick();
}

void TfrmCmdMusic::SaveCommand(core::TZorbelCommand& command) {
    command.WriteString(keys::FileName, TextOf(edtFileName));
    // Clearing the box saves Loop as empty, which LoadCommand reads back as unticked.
    command.WriteString(keys::Loop, chkLoopCount->isChecked() ? TextOf(cmbLoopCount) : std::string());
}

void TfrmCmdMusic::chkLoopCountClick() { cmbLoopCount->setEnabled(chkLoopCount->isChecked()); }

void TfrmCmdMusic::cmbLoopCountDropDown() { PopupKeypad(cmbLoopCount, 0, ZorbelCtrl); }

void TfrmCmdMusic::btnFileNameSetClick() {
    // Without a controller there is no document folder to choose from, so the button does nothing.
    if (ZorbelCtrl == nullptr) return;
    const std::string name = ChooseDataFile(*ZorbelCtrl, kMusicFileFilter);
    // A cancelled choice returns an empty name and leaves the field as it was.
    if (!name.empty()) SetTextOf(edtFileName, name);
}

}  // namespace editor
