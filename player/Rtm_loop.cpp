// The interpreter's part of the main window: the timer's run loop, one step, the dispatch
// table and the flow commands.
#include <QTimer>
#include <exception>

#include "core/cmd_keys.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "player/Rtm_main.h"

namespace player {

namespace keys = core::cmdkeys;

namespace {

// A command that does nothing and yields (@Effect, @GraphicCtrl, @WindowShow).
constexpr int kYield = 0;

}  // namespace

void TfrmMain::MainTimerTimer() { RunSteps(); }

// Stops the timer and calls plat::Terminate, which the loop below notices through
// plat::Terminated.
void TfrmMain::StopPlay() {
    MainTimer->stop();
    plat::Terminate();
}

// Running makes this non-reentrant: a timer tick delivered by ProcessMessages inside the loop
// returns at once. Events are processed between steps, not before the first. Steps go on while
// each returns 1 and the process stays runnable. On an exception the timer stops and the error is
// shown; Running is reset on both paths.
void TfrmMain::RunSteps() {
    if (Running) return;
    Running = true;
    try {
        bool first = true;
        for (;;) {
            if (!first) plat::ProcessMessages();
            first = false;
            if (plat::Terminated()) {
                MainTimer->stop();
                break;
            }
            if (MainLoop_Step() != 1 || !AccessControl->Process->IsRunnable()) break;
        }
    } catch (const std::exception& e) {
        // A failed command stops the play where it is; the window stays open to be closed.
        Running = false;
        MainTimer->stop();
        plat::ShowError(e);
        return;
    }
    Running = false;
}

// The message, blink animations and music run before BeginStep, so they keep moving while the
// process waits and BeginStep refuses.
int TfrmMain::MainLoop_Step() {
    TZorbelAccessControl& ac = *AccessControl;
    TZorbelProcess& process = *ac.Process;
    StepMessage();
    // Blinking marks and countdowns move on their own 500 ms beat; both always step.
    if (process.BlinkDue()) {
        const int32_t seconds = process.RemainingSeconds();
        // stepped is computed in its own statement so the || below cannot skip either animation
        // call.
        const bool stepped = ScreenControl->StepAnimation(false);
        if (ScreenControl->StepTimerAnimation(false, seconds) || stepped) ScreenControl->RefreshChanges(0);
    }
    MusicCtrl->Update();
    if (!process.BeginStep()) return 0;
    // A timed wait that just ran out takes its timed-out items with it.
    if (process.TakeTimeout() && ScreenControl->ClearDynamicLayers(0, kAttrTimedOut)) ScreenControl->RefreshChanges(0);
    core::TCommandCtrl& commands = *ac.Commands;
    const int32_t count = commands.GetCount();
    // A missing page is reported here, and the check below then stops the play because the index
    // is not below 0. An existing page with no commands stops the play without a message.
    if (count == 0 && !ac.ZorbelFile->PageExists(commands.BookName, commands.PageName)) {
        plat::Dialogs().MessageDlg(plat::J("存在しないページへのアクセスが発生しました。\n「") + commands.BookName +
                                       plat::J("」ブック、「") + commands.PageName + plat::J("」ページ"),
                                   plat::MsgKind::Error, plat::mbOK);
    }
    if (ac.CommandIndex >= count) {
        StopPlay();
        return 0;
    }
    core::TZorbelCommand command;
    commands.GetCommand(ac.CommandIndex, command);
    // The lambda builds a description of the command with its 1-based number. The index is
    // captured by value because CommandIndex moves on below.
    const plat::TActivity activity([&commands, index = ac.CommandIndex] {
        return plat::J("「") + commands.BookName + plat::J("」ブック「") + commands.PageName + plat::J("」ページの") +
               plat::IntToStr(index + 1) + plat::J("番目のコマンドの実行");
    });
    // The index advances before dispatch. Handlers that jump overwrite it, and every other command
    // simply continues at the next one.
    ac.CommandIndex += 1;
    const int result = Dispatch(command);
    process.EndStep();
    if (DebugInfo) DebugInfo->UpdateInfo();
    return result;
}

TfrmMain::THandler TfrmMain::Handler(int32_t type) {
    switch (type) {
        case core::ctIf: return &TfrmMain::ExecIf;
        case core::ctElse: return &TfrmMain::ExecElse;
        case core::ctEndif: return &TfrmMain::ExecEndif;
        case core::ctMove: return &TfrmMain::ExecMove;
        case core::ctCall: return &TfrmMain::ExecCall;
        case core::ctReturn: return &TfrmMain::ExecReturn;
        case core::ctGraphicDraw: return &TfrmMain::ExecGraphicDraw;
        case core::ctLayerCtrl: return &TfrmMain::ExecLayerCtrl;
        case core::ctValueCtrl: return &TfrmMain::ExecValueCtrl;
        case core::ctStringCtrl: return &TfrmMain::ExecStringCtrl;
        case core::ctStringInput: return &TfrmMain::ExecStringInput;
        case core::ctSystem: return &TfrmMain::ExecSystem;
        case core::ctWait: return &TfrmMain::ExecWait;
        case core::ctMusic: return &TfrmMain::ExecMusic;
        case core::ctSound: return &TfrmMain::ExecSound;
        case core::ctMusicStop: return &TfrmMain::ExecMusicStop;
        case core::ctMessageDraw: return &TfrmMain::ExecMessageDraw;
        case core::ctSelect: return &TfrmMain::ExecSelect;
        case core::ctDynamicLayer: return &TfrmMain::ExecDynamicLayer;
        case core::ctDynamicLayerClear: return &TfrmMain::ExecDynamicLayerClear;
        case core::ctSaveCtrl: return &TfrmMain::ExecSaveCtrl;
        default: return nullptr;
    }
}

// A result of 1 lets RunSteps take another step at once; 0 yields until the next timer tick.
// ETextTooLong is handled here; any other exception reaches RunSteps and stops the play.
int TfrmMain::Dispatch(const core::TZorbelCommand& command) {
    switch (command.Type) {
        case core::ctRem: return 1;
        case core::ctEffect:
        case core::ctGraphicCtrl:
        case core::ctWindowShow: return kYield;
        default: break;
    }
    const THandler handler = Handler(command.Type);
    if (handler) {
        try {
            return (this->*handler)(command);
        } catch (const core::ETextTooLong& e) {
            // Refused like any failed command: said once, and the play goes on after it.
            plat::Dialogs().MessageDlg(e.Message(), plat::MsgKind::Error, plat::mbOK);
            return 0;
        }
    }
    // Unknown commands, and commands this player does not carry out yet, yield with a report.
    plat::Dialogs().ShowMessage("debug error : unknown command - MainLoop_Step()");
    return 0;
}

namespace {

// Go by the code, not the names: Up is left < right and Down is left > right. An unknown operator
// is false.
bool CompareNumbers(const std::string& op, int32_t left, int32_t right) {
    if (op == keys::If::CompareEqual) return left == right;
    if (op == keys::If::CompareUnequal) return left != right;
    if (op == keys::If::CompareUp) return left < right;
    if (op == keys::If::CompareDown) return left > right;
    if (op == keys::If::CompareUpEqual) return left <= right;
    if (op == keys::If::CompareDownEqual) return left >= right;
    return false;
}

bool CompareTexts(const std::string& op, const std::string& left, const std::string& right) {
    if (op == keys::If::CompareEqual) return left == right;
    if (op == keys::If::CompareUnequal) return left != right;
    // In means right occurs inside left. An empty right never matches.
    if (op == keys::If::CompareIn) return !right.empty() && plat::FindText(left, right) != std::string::npos;
    return false;
}

}  // namespace

// A true condition continues at the next command. A false one skips to just past the next command
// with this IF's depth. Any type other than value compares texts.
int TfrmMain::ExecIf(const core::TZorbelCommand& command) {
    core::TVariableCtrl& variables = *AccessControl->Variables;
    const std::string type = command.ReadString(keys::If::VariableType, keys::If::VariableTypeDefault);
    const std::string op = command.ReadString(keys::If::Compare, keys::If::CompareDefault);
    const std::string left = command.ReadString(keys::If::Variable1, keys::If::Variable1Default);
    const std::string right = command.ReadString(keys::If::Variable2, keys::If::Variable2Default);
    const bool holds = type == keys::If::VariableTypeValue
                           ? CompareNumbers(op, variables.EvalValue(left), variables.EvalValue(right))
                           : CompareTexts(op, variables.EvalText(left), variables.EvalText(right));
    if (holds || SkipToBlockEnd(command.Depth)) return 1;
    plat::Dialogs().MessageDlg(plat::J("ブロック構文エラー\r\nＩＦコマンドに対応するＥＮＤＩＦがありません"),
                               plat::MsgKind::Error, plat::mbOK);
    return 0;
}

// Reached when the true branch runs into its ELSE; it skips to just past the next command at the
// same depth.
int TfrmMain::ExecElse(const core::TZorbelCommand& command) {
    if (SkipToBlockEnd(command.Depth)) return 1;
    plat::Dialogs().MessageDlg(plat::J("ブロック構文エラー\r\nＥＬＳＥコマンドに対応するＥＮＤＩＦがありません"),
                               plat::MsgKind::Error, plat::mbOK);
    return 0;
}

int TfrmMain::ExecEndif(const core::TZorbelCommand&) { return 1; }

// The search starts at CommandIndex, already one past the current command. For example, an IF at 3
// with depth 1, commands 4 and 5 at depth 2 and an ELSE at 6 with depth 1 set the index to 7. If
// nothing is found, the index is left unchanged and false is returned.
bool TfrmMain::SkipToBlockEnd(int32_t depth) {
    core::TCommandCtrl& commands = *AccessControl->Commands;
    const int32_t count = commands.GetCount();
    for (int32_t i = AccessControl->CommandIndex; i < count; ++i) {
        if (commands.GetCommandDepth(i) == depth) {
            AccessControl->CommandIndex = i + 1;
            return true;
        }
    }
    return false;
}

int TfrmMain::ExecMove(const core::TZorbelCommand& command) {
    AccessControl->Move(command.ReadString(keys::Move::BookName, keys::Move::NameDefault),
                        command.ReadString(keys::Move::PageName, keys::Move::NameDefault));
    return 1;
}

int TfrmMain::ExecCall(const core::TZorbelCommand& command) {
    AccessControl->Call(command.ReadString(keys::Call::BookName, keys::Call::NameDefault),
                        command.ReadString(keys::Call::PageName, keys::Call::NameDefault));
    return 1;
}

// A return with nothing to return to only warns, and the play goes on.
int TfrmMain::ExecReturn(const core::TZorbelCommand&) {
    if (!AccessControl->Return())
        plat::Dialogs().MessageDlg(plat::J("スタックアンダーフローです。\nサブルーチンコールが行われていないのに\n復帰しようとしました。"),
                                   plat::MsgKind::Warning, plat::mbOK);
    return 1;
}

}  // namespace player
