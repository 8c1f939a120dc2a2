// The player's main window: it builds the engine (access controller, screen), opens the work,
// shows window 0's picture, and runs the interpreter from its 200 ms timer. The command
// handlers are its methods and return 1 (go on at once) or 0 (yield to the next tick).
#ifndef PLAYER_RTM_MAIN_H
#define PLAYER_RTM_MAIN_H

#include <QCursor>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/cmd_obj.h"
#include "platform/display.h"
#include "player/Mus_ctrl.h"
#include "player/Rtm_self.h"
#include "player/Rtm_debug.h"
#include "player/Savesys.h"
#include "player/Scrnctrl.h"
#include "player/Za_ctrl.h"
#include "player/vek_scrn.h"

class QTimer;

namespace player {

// Where a frame may stand so that its title bar (titleHeight tall, the frame's width) lies in
// the area: its own position when it does, else the nearest that does.
QPoint KeepTitleBarInside(const QRect& frame, int titleHeight, const plat::ScreenArea& area);

class TfrmMain : public QWidget, public TScreenCanvas {
    Q_OBJECT
public:
    // fileName: the work to play (empty: the program's own file when it is a self-running
    // package, else its name with ".zp3"); programFolder: where the player library and the
    // plug-ins are (the program's folder by default); self: the program's own file and the
    // library built into it, used when no library stands in programFolder.
    explicit TfrmMain(const std::filesystem::path& fileName, const std::filesystem::path& programFolder = {},
                      TProgramSelf self = {});
    ~TfrmMain() override;

    std::unique_ptr<TZorbelAccessControl> AccessControl;
    std::unique_ptr<TScreenControl> ScreenControl;
    std::unique_ptr<TMusicCtrl> MusicCtrl;
    std::unique_ptr<TSaveSystem> SaveSystem;
    std::unique_ptr<TfrmDebugInfo> DebugInfo;
    std::filesystem::path FileName;
    bool LegacyMode = false;
    bool FirstShow = true;
    bool FirstActivation = true;
    bool Running = false;
    bool ScreenReady = false;
    bool FullScreen = false;
    QTimer* MainTimer = nullptr;
    QCursor SelectCursor;

    void FormCreate(const std::filesystem::path& fileName);
    void FormShow();
    void InitScreen();
    void LoadSettings();
    void AppActivate();
    void ShowOpening();
    void SaveSettings();
    // What the end of the play writes (the settings file, a save file open for writing), done
    // once while the window can still show a box about a failure: when it closes, or when the
    // program ends otherwise.
    void FormClose();
    void FormDestroy();

    void MainTimerTimer();
    void RunSteps();
    int MainLoop_Step();
    int ExecIf(const core::TZorbelCommand& command);
    int ExecElse(const core::TZorbelCommand& command);
    int ExecEndif(const core::TZorbelCommand& command);
    int ExecMove(const core::TZorbelCommand& command);
    int ExecCall(const core::TZorbelCommand& command);
    int ExecReturn(const core::TZorbelCommand& command);
    bool SkipToBlockEnd(int32_t depth);
    int ExecGraphicDraw(const core::TZorbelCommand& command);
    int ExecLayerCtrl(const core::TZorbelCommand& command);
    int ExecValueCtrl(const core::TZorbelCommand& command);
    int ExecStringCtrl(const core::TZorbelCommand& command);
    int ExecStringInput(const core::TZorbelCommand& command);
    int ExecSystem(const core::TZorbelCommand& command);
    int ExecWait(const core::TZorbelCommand& command);
    int ExecMusic(const core::TZorbelCommand& command);
    int ExecSound(const core::TZorbelCommand& command);
    int ExecMusicStop(const core::TZorbelCommand& command);
    int ExecSaveCtrl(const core::TZorbelCommand& command);
    int ExecMessageDraw(const core::TZorbelCommand& command);
    // The main loop's message display: the next stretch of a running message, and its end.
    void StepMessage();
    void EnterFullScreen();
    void LeaveFullScreen();
    // Moves the window's frame to left, top, or as near as keeps its whole title bar on the
    // screen's work area.
    void PlaceWindow(int left, int top);
    // Overlay items and choices.
    int ExecDynamicLayer(const core::TZorbelCommand& command);
    int ExecDynamicLayerClear(const core::TZorbelCommand& command);
    int ExecSelect(const core::TZorbelCommand& command);
    // One choice of @Select at left, top, width; its height (0 when it could not be made).
    int32_t AddSelectItem(const std::string& text, const std::string& book, const std::string& page, int32_t left,
                          int32_t top, int32_t width, int32_t time);
    // Input, positions in window 0's pixels. A left click takes the focused overlay item (with
    // a position: the item under it) or ends a wait that any input may end; a move gives the
    // focus to the item under the pointer; Space / Enter end such a wait, or take the focused
    // item in a wait that only items end; Up / Down move the focus between the items.
    void FormMouseDown(Qt::MouseButton button);
    void FormMouseDown(Qt::MouseButton button, int x, int y);
    void FormMouseMove(int x, int y);
    void FormKeyDown(int key);
    bool SelectCursorShown = false;

    // What window 0 shows now, and how many pictures were shown (each effect frame counts).
    const QImage& Shown() const { return shown_; }
    int FramesShown() const { return framesShown_; }
    void DrawPicture(const core::TVekGraphic& picture) override;
    void DrawPictureArea(const core::TVekGraphic& picture, const TDLArea& area) override;
    // Where window 0's picture lies in the window (scaled and centred in full screen), and a
    // window position in the picture's own pixels.
    QRect PictureArea() const;
    QPoint ToPicture(const QPoint& point) const;
    // Runs after each picture shown (the start-up measurement ends the program there).
    std::function<void()> OnFrameShown;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    using THandler = int (TfrmMain::*)(const core::TZorbelCommand&);
    static THandler Handler(int32_t type);
    int Dispatch(const core::TZorbelCommand& command);
    void StopPlay();
    // Hides the message layer, composes window 0 and presents it.
    void RefreshScreenHidingMessage();
    // The music and sound switches and volumes of @System; false for a word that is none of them.
    bool SystemMusicCommand(const std::string& what, int32_t volume);
    // The focused overlay item of window 0 clicked: its page moved to, called or keep-called,
    // and the wait ended. False when no item is focused or items cannot be clicked now.
    bool ClickFocusedItem();
    // The selection cursor while a focused item asks for it, else the default one.
    void UpdateCursor();

    std::filesystem::path programFolder_;
    TProgramSelf self_;
    QPoint windowedPos_;                 // where the frame stood before full screen
    std::optional<QPoint> pendingFrame_;  // where the frame goes once the window is framed
    int frameWatch_ = 0;                  // timer that looks for the window manager's frame
    int frameWatchTicks_ = 0;
    int frameWatchTries_ = 0;
    int frameWatchSeen_ = 0;
    QImage shown_;
    int framesShown_ = 0;
    bool closeWritten_ = false;
};

}  // namespace player

#endif
