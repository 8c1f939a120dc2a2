/*
 * Builds the pause dialog's two tabs, one ending the pause after a time and one ending it on the
 * player's input, and moves their settings to and from a command's keys. LoadCommand sets every
 * check box and radio button before it calls both click handlers, so the enabled states follow the
 * loaded values. The time goes through ShowTime on load and TypedTime on save, and each pairs the
 * value box with the unit list. SaveCommand writes every key whether or not its tab's check box is
 * on.
 */
#include "editor/Cmd_wait.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/cmd_keys.h"
#include "editor/Cmd_controls.h"
#include "platform/cp932.h"

namespace editor {

namespace keys = core::cmdkeys::Wait;


TfrmCmdWait::TfrmCmdWait(QWidget* owner)
    : TCommandDialog(owner, "frmCmdWait", "実行を一時停止する", "help_cmdwait.htm", TDialogKeys::None) {
    PageControl = NewControl<QTabWidget>(Body, "PageControl");
    auto* layout = new QVBoxLayout(Body);
    layout->addWidget(PageControl);

    tabTime = NewControl<QWidget>(PageControl, "tabTime");
    PageControl->addTab(tabTime, QString::fromUtf8("制限時間による解除"));
    auto* time = new QGridLayout(tabTime);
    chkTime = NewCheck(tabTime, "chkTime", "一定時間経過したら、一時停止を解除する");
    cmbTimeValue = NewControl<TValueCombo>(tabTime, "cmbTimeValue");
    cmbTimeUnit = NewList(tabTime, "cmbTimeUnit", {"秒", "ミリ秒"});
    chkTimerGauge = NewCheck(tabTime, "chkTimerGauge", "カウントダウンタイマーを表示する");
    // The check box spans all three columns, so it sits above the value, the unit and the trailing
    // caption.
    time->addWidget(chkTime, 0, 0, 1, 3);
    time->addWidget(cmbTimeValue, 1, 0);
    time->addWidget(cmbTimeUnit, 1, 1);
    time->addWidget(Caption("後に動作を再開する", tabTime), 1, 2);
    time->addWidget(chkTimerGauge, 2, 0, 1, 3);
    // The empty stretching row under the controls keeps them at the top of the tab.
    time->setRowStretch(3, 1);

    tabInput = NewControl<QWidget>(PageControl, "tabInput");
    PageControl->addTab(tabInput, QString::fromUtf8("ユーザー操作による解除"));
    auto* input = new QVBoxLayout(tabInput);
    chkInput = NewCheck(tabInput, "chkInput", "ユーザーの操作によって一時停止を解除する");
    // Both radio buttons have tabInput as their parent, so Qt's automatic exclusivity makes them
    // one group: checking one unchecks the other.
    rbInputKeypress = NewControl<QRadioButton>(tabInput, "rbInputKeypress");
    rbInputKeypress->setText(QString::fromUtf8("すべてのキー操作／マウスクリックを有効にする"));
    rbInputClickable = NewControl<QRadioButton>(tabInput, "rbInputClickable");
    rbInputClickable->setText(QString::fromUtf8("ダイナミックレイヤーのクリックのみ有効にする"));
    input->addWidget(chkInput);
    input->addWidget(rbInputKeypress);
    input->addWidget(rbInputClickable);
    input->addStretch(1);

    // toggled fires on a click and also on a setChecked that changes the state, so loading a
    // command can run these handlers too.
    connect(chkTime, &QCheckBox::toggled, this, [this] { chkTimeClick(); });
    connect(chkInput, &QCheckBox::toggled, this, [this] { chkInputClick(); });
    cmbTimeValue->OnDropDown = [this] { cmbWaitTimeDropDown(); };
}

void TfrmCmdWait::LoadCommand(const core::TZorbelCommand& command) {
    chkTime->setChecked(command.ReadBool(keys::TimeBreak, keys::TimeBreakDefault));
    // A command without this key leaves the gauge off.
    chkTimerGauge->setChecked(command.ReadBool(keys::TimerGauge, false));
    chkInput->setChecked(command.ReadBool(keys::InputBreak, keys::InputBreakDefault));
    ShowTime(cmbTimeValue, cmbTimeUnit, command.ReadInteger(keys::Time, keys::TimeDefault));
    // Every input word read that is not InputClickable, including an unknown one, selects the
    // keypress button, so exactly one of the two buttons ends up checked.
    if (command.ReadString(keys::Input, keys::InputDefault) == keys::InputClickable)
        rbInputClickable->setChecked(true);
    else
        rbInputKeypress->setChecked(true);
    // Called directly because toggled fires only when the check state changes; a loaded value
    // equal to the box's current state would otherwise leave stale enabled states.
    chkTimeClick();
    chkInputClick();
}

void TfrmCmdWait::SaveCommand(core::TZorbelCommand& command) {
    // The time is read and written even while chkTime is off, so a disabled value is kept in the
    // command.
    const int32_t time = TypedTime(cmbTimeValue, cmbTimeUnit);
    command.WriteBool(keys::TimeBreak, chkTime->isChecked());
    command.WriteInteger(keys::Time, time);
    command.WriteBool(keys::TimerGauge, chkTimerGauge->isChecked());
    command.WriteBool(keys::InputBreak, chkInput->isChecked());
    // Only the clickable button is read; any other state stores InputKeypress.
    command.WriteString(keys::Input, rbInputClickable->isChecked() ? keys::InputClickable : keys::InputKeypress);
}

void TfrmCmdWait::chkTimeClick() {
    const bool on = chkTime->isChecked();
    cmbTimeValue->setEnabled(on);
    cmbTimeUnit->setEnabled(on);
    chkTimerGauge->setEnabled(on);
}

void TfrmCmdWait::chkInputClick() {
    const bool on = chkInput->isChecked();
    rbInputKeypress->setEnabled(on);
    rbInputClickable->setEnabled(on);
}

void TfrmCmdWait::cmbWaitTimeDropDown() { PopupKeypad(cmbTimeValue, 0, ZorbelCtrl); }

void TfrmCmdWait::BeforeRun() { PageControl->setCurrentIndex(0); }

}  // namespace editor
