// The main window's picture, layer, variable, string-input, wait and system commands.
#include <QEvent>
#include <QTimerEvent>
#include <QStyle>
#include <QWindow>
#include <algorithm>

#include "core/cmd_keys.h"
#include "core/list_helpers.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "player/Rtm_main.h"

namespace player {

namespace keys = core::cmdkeys;

namespace {

// How long the window waits for a window manager to frame it where it asked: 100 ms steps for
// 5 s, plenty for a busy machine and few wake-ups where no manager runs; a manager that keeps
// moving it is asked a few times, not fought.
constexpr int kFrameWatchInterval = 100;
constexpr int kFrameWatchTicks = 50;
constexpr int kFrameWatchTries = 5;

// The effect number of an effect word; -1 for "None", "ZoomUp", "ZoomDown" and anything else.
int EffectNumber(const std::string& word) {
    static const char* const kWords[] = {keys::GraphicDraw::EffectTypeFadein,   keys::GraphicDraw::EffectTypeLeftTo,
                                         keys::GraphicDraw::EffectTypeTopTo,    keys::GraphicDraw::EffectTypeRndPanel,
                                         keys::GraphicDraw::EffectTypeBlind,    keys::GraphicDraw::EffectTypeSquare,
                                         keys::GraphicDraw::EffectTypeWave,     keys::GraphicDraw::EffectTypeMosaic};
    for (int i = 0; i < 8; ++i)
        if (word == kWords[i]) return i;
    return -1;
}

}  // namespace

void TfrmMain::RefreshScreenHidingMessage() {
    ScreenControl->SetLayerVisible(0, keys::TextLayerName(), false);
    ScreenControl->Compose(0);
    ScreenControl->Present(0);
}

int TfrmMain::ExecGraphicDraw(const core::TZorbelCommand& command) {
    namespace gd = keys::GraphicDraw;
    const std::string file = command.ReadString(gd::FileName, gd::FileNameDefault);
    const std::string layer = command.ReadString(gd::Layer, gd::LayerDefault());
    if (!ScreenControl->LoadLayerImage(0, layer, file, command.ReadBool(gd::Transparent, gd::TransparentDefault),
                                       command.ReadBool(gd::Translucent, gd::TranslucentDefault))) {
        plat::Dialogs().MessageDlg(plat::J("画像「") + file + plat::J("」の読み込みができません"), plat::MsgKind::Error,
                                   plat::mbOK);
        return 1;
    }
    const bool move = command.ReadBool(gd::LayerMove, gd::LayerMoveDefault);
    const bool autoSize = command.ReadBool(gd::AutoSize, gd::AutoSizeDefault);
    const int32_t left = command.ReadInteger(gd::AreaLeft, gd::AreaDefault);
    const int32_t top = command.ReadInteger(gd::AreaTop, gd::AreaDefault);
    const int32_t width = autoSize ? 0 : command.ReadInteger(gd::AreaWidth, gd::AreaDefault);
    const int32_t height = autoSize ? 0 : command.ReadInteger(gd::AreaHeight, gd::AreaDefault);
    if (move) {
        ScreenControl->SetLayerPos(0, layer, left, top);
        ScreenControl->SetLayerSize(0, layer, width, height);
    }
    if (LegacyMode) {
        if (layer == keys::BackgroundLayerName()) ScreenControl->MergeIntoBase(0);
    } else {
        ScreenControl->SetLayerVisible(0, layer, true);
    }
    int32_t area[4] = {0, 0, 0, 0};
    if (command.ReadBool(gd::EffectAreaLimit, gd::EffectAreaLimitDefault)) {
        if (move) {
            area[0] = left, area[1] = top, area[2] = width, area[3] = height;
        } else {
            ScreenControl->GetLayerArea(0, layer, area[0], area[1], area[2], area[3]);
        }
    }
    const int effect = EffectNumber(command.ReadString(gd::EffectType, gd::EffectTypeDefault));
    if (effect >= 0) ScreenControl->RunEffect(0, effect, area[0], area[1], area[2], area[3]);
    if (command.ReadBool(gd::ScrnRefresh, gd::ScrnRefreshDefault)) RefreshScreenHidingMessage();
    return 1;
}

int TfrmMain::ExecLayerCtrl(const core::TZorbelCommand& command) {
    namespace lc = keys::LayerCtrl;
    core::TVariableCtrl& variables = *AccessControl->Variables;
    const std::string name = command.ReadString(lc::Name, lc::NameDefault);
    if (command.ReadBool(lc::VisibleChange, lc::VisibleChangeDefault))
        ScreenControl->SetLayerVisible(0, name, command.ReadBool(lc::VisibleShow, lc::VisibleShowDefault));
    if (command.ReadBool(lc::ImageChange, lc::ImageChangeDefault)) {
        const std::string file = command.ReadString(lc::ImageFileName, lc::ImageFileNameDefault);
        if (file == lc::ImageFileNameClear) {
            ScreenControl->ClearLayerImage(0, name);
        } else {
            ScreenControl->LoadLayerImage(0, name, file, false, false);
            ScreenControl->SetLayerSize(0, name, 0, 0);
        }
    }
    const auto value = [&](const char* key, const char* def) { return variables.EvalValue(command.ReadString(key, def)); };
    if (command.ReadBool(lc::PosChange, lc::PosChangeDefault))
        ScreenControl->SetLayerPos(0, name, value(lc::PosLeft, lc::PosDefault), value(lc::PosTop, lc::PosDefault));
    if (command.ReadBool(lc::SizeChange, lc::SizeChangeDefault))
        ScreenControl->SetLayerSize(0, name, value(lc::SizeWidth, lc::SizeDefault), value(lc::SizeHeight, lc::SizeDefault));
    if (command.ReadBool(lc::ViewPosChange, lc::ViewPosChangeDefault))
        ScreenControl->SetLayerViewPos(0, name, value(lc::ViewPosLeft, lc::ViewPosDefault),
                                       value(lc::ViewPosTop, lc::ViewPosDefault));
    if (command.ReadBool(lc::ScrnRefresh, lc::ScrnRefreshDefault)) RefreshScreenHidingMessage();
    return 1;
}

int TfrmMain::ExecValueCtrl(const core::TZorbelCommand& command) {
    namespace vc = keys::ValueCtrl;
    core::TVariableCtrl& variables = *AccessControl->Variables;
    const int32_t left = variables.EvalValue(command.ReadString(vc::LeftValue, vc::LeftValueDefault));
    const int32_t right = variables.EvalValue(command.ReadString(vc::RightValue, vc::RightValueDefault));
    const std::string calc = command.ReadString(vc::Calc, vc::CalcDefault);
    // Sums, differences and products wrap around in 32 bits; so does the one quotient that
    // does not fit (-2147483648 / -1 stores -2147483648, its remainder 0).
    const uint32_t l = static_cast<uint32_t>(left), r = static_cast<uint32_t>(right);
    int32_t result = left;
    if (calc == vc::CalcAdd) {
        result = static_cast<int32_t>(l + r);
    } else if (calc == vc::CalcSub) {
        result = static_cast<int32_t>(l - r);
    } else if (calc == vc::CalcMul) {
        result = static_cast<int32_t>(l * r);
    } else if (calc == vc::CalcDiv || calc == vc::CalcMod) {
        if (right == 0) {
            plat::Dialogs().ShowMessage(plat::J("debug: error report:\n ０で除算しました"));
            return 0;
        }
        const int64_t quotient = int64_t{left} / right;
        result = calc == vc::CalcDiv ? static_cast<int32_t>(static_cast<uint32_t>(quotient))
                                     : static_cast<int32_t>(int64_t{left} % right);
    }
    variables.Set_Value(command.ReadString(vc::ValueVar, vc::ValueVarDefault), result);
    return 1;
}

int TfrmMain::ExecStringCtrl(const core::TZorbelCommand& command) {
    namespace sc = keys::StringCtrl;
    core::TVariableCtrl& variables = *AccessControl->Variables;
    variables.Set_Text(command.ReadString(sc::StringVar, sc::StringVarDefault),
                       variables.EvalText(command.ReadString(sc::Text, sc::TextDefault)));
    return 1;
}

int TfrmMain::ExecStringInput(const core::TZorbelCommand& command) {
    namespace si = keys::StringInput;
    core::TVariableCtrl& variables = *AccessControl->Variables;
    const std::string target = command.ReadString(si::StringVar, si::StringVarDefault);
    std::string value = variables.EvalText(target);
    const std::string offered = value;
    if (!plat::Dialogs().InputQuery(command.ReadString(si::Caption, si::CaptionDefault),
                                    command.ReadString(si::Text, si::TextDefault), value))
        value = offered;
    variables.Set_Text(target, value);
    return 1;
}

int TfrmMain::ExecSystem(const core::TZorbelCommand& command) {
    namespace sy = keys::System;
    const std::string what = command.ReadString(sy::Command, sy::CommandDefault);
    if (what == sy::CommandMessageSkip) {
        AccessControl->Process->SetMessageSkip();
    } else if (what == sy::CommandMessageEffect) {
        ScreenControl->MessageMode = MessageEffect;
    } else if (what == sy::CommandMessageDirect) {
        ScreenControl->MessageMode = MessageDirect;
    } else if (what == sy::CommandFullScreen) {
        EnterFullScreen();
    } else if (what == sy::CommandWindowMode) {
        LeaveFullScreen();
    } else if (!SystemMusicCommand(what, command.ReadInteger(sy::Volume, sy::VolumeDefault))) {
        plat::Dialogs().ShowMessage(plat::J("debug: error report:\n不明なシステムコマンド「") + what +
                                    plat::J("」が発行されました"));
        return 0;
    }
    return 1;
}

int TfrmMain::ExecWait(const core::TZorbelCommand& command) {
    namespace wt = keys::Wait;
    TZorbelProcess& process = *AccessControl->Process;
    process.StartWait();
    if (command.ReadBool(wt::TimeBreak, wt::TimeBreakDefault))
        process.SetWaitCancelTimer(command.ReadInteger(wt::Time, wt::TimeDefault));
    if (command.ReadBool(wt::InputBreak, wt::InputBreakDefault)) {
        process.SetWaitCancelActiveClick();
        if (command.ReadString(wt::Input, wt::InputDefault) != wt::InputClickable) process.SetWaitCancelAnykeyClick();
    }
    return 1;
}

bool TfrmMain::SystemMusicCommand(const std::string& what, int32_t volume) {
    namespace sy = keys::System;
    if (what == sy::CommandMusicEnable) {
        MusicCtrl->SetMusicEnabled(true);
    } else if (what == sy::CommandMusicDisable) {
        MusicCtrl->SetMusicEnabled(false);
    } else if (what == sy::CommandSoundEnable) {
        MusicCtrl->SetSoundEnabled(true);
    } else if (what == sy::CommandSoundDisable) {
        MusicCtrl->SetSoundEnabled(false);
    } else if (what == sy::CommandMusicVolume) {
        MusicCtrl->SetMusicVolume(volume);
    } else if (what == sy::CommandSoundVolume) {
        MusicCtrl->SetSoundVolume(volume);
    } else {
        return false;
    }
    return true;
}

int TfrmMain::ExecMusic(const core::TZorbelCommand& command) { return MusicCtrl->ExecMusic(*AccessControl, command); }
int TfrmMain::ExecSound(const core::TZorbelCommand& command) { return MusicCtrl->ExecSound(*AccessControl, command); }
int TfrmMain::ExecMusicStop(const core::TZorbelCommand& command) {
    return MusicCtrl->ExecMusicStop(*AccessControl, command);
}

void TfrmMain::EnterFullScreen() {
    if (FullScreen) return;
    const TZorbelWindow* window = ScreenControl->GetWindow(0);
    if (!window || !core::SetDisplayMode(window->ImageWidth, window->ImageHeight)) return;
    // The fixed window size would keep the window from covering the screen.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    windowedPos_ = pos();
    showFullScreen();
    FullScreen = true;
    AccessControl->Variables->Set_Value("%_fullscreen%", 1);
}

void TfrmMain::LeaveFullScreen() {
    if (!FullScreen) return;
    core::RestoreDisplayMode();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    showNormal();
    setFixedSize(ScreenControl->GetWindow(0)->ImageWidth, ScreenControl->GetWindow(0)->ImageHeight);
    // Back where the window stood before, not where the full screen left it.
    PlaceWindow(windowedPos_.x(), windowedPos_.y());
    FullScreen = false;
    AccessControl->Variables->Set_Value("%_fullscreen%", 0);
}

void TfrmMain::PlaceWindow(int left, int top) {
    QRect frame = frameGeometry();
    // Until the window manager has framed the window its title bar is not known: the style's
    // height stands for it.
    int title = geometry().top() - frame.top();
    if (title <= 0) title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    frame.moveTopLeft(QPoint(left, top));
    plat::ScreenArea area;
    const QPoint at = plat::Display().WorkArea(left, top, area) ? KeepTitleBarInside(frame, title, area) : frame.topLeft();
    move(at);
    QWindow* window = windowHandle();
    if (!window) return;
    // The settings keep the frame's place, which is watched until the window manager has framed
    // the window there.
    window->setFramePosition(at);
    pendingFrame_ = at;
    frameWatchTicks_ = 0;
    frameWatchTries_ = 0;
    frameWatchSeen_ = 0;
    if (!frameWatch_) frameWatch_ = startTimer(kFrameWatchInterval);
}

void TfrmMain::timerEvent(QTimerEvent* event) {
    if (event->timerId() != frameWatch_) {
        QWidget::timerEvent(event);
        return;
    }
    // A window manager frames a window (again after full screen) in its own time and may first
    // take a position for the inner area's, telling of its frame only through the frame's
    // extents, which reach the window as no event of its own. The frame is put in place again
    // until it has stood there on two looks in a row; without a window manager no frame comes.
    QWindow* window = windowHandle();
    bool done = FullScreen || !pendingFrame_ || !window || ++frameWatchTicks_ >= kFrameWatchTicks;
    if (!done && !window->frameMargins().isNull()) {
        if (window->framePosition() == *pendingFrame_) {
            done = ++frameWatchSeen_ >= 2;
        } else if (frameWatchTries_ < kFrameWatchTries) {
            // With the frame known, the inner area is moved where the frame's place puts it: a
            // frame place equal to where the inner area stands reaches the manager as no move.
            frameWatchSeen_ = 0;
            const QMargins margins = window->frameMargins();
            window->setPosition(*pendingFrame_ + QPoint(margins.left(), margins.top()));
            ++frameWatchTries_;
        } else {
            done = true;
        }
    }
    if (!done) return;
    killTimer(frameWatch_);
    frameWatch_ = 0;
    pendingFrame_.reset();
}

QPoint KeepTitleBarInside(const QRect& frame, int titleHeight, const plat::ScreenArea& area) {
    // Wider or taller than the area: its start stays inside, with the window's menu and close box.
    const auto keep = [](int at, int length, int start, int size) {
        return length >= size ? start : std::clamp(at, start, start + size - length);
    };
    return {keep(frame.left(), frame.width(), area.Left, area.Width), keep(frame.top(), titleHeight, area.Top, area.Height)};
}

}  // namespace player
