// The area picker: a modal window of the player's screen size on which the author drags the
// rectangle where a picture or a text will appear, and, inside a picture, the part of it that is
// shown. One picker serves every dialog and keeps its step, its window backgrounds and the
// pictures placed so far for the editor's whole run.
#ifndef EDITOR_SCRN_SET_H
#define EDITOR_SCRN_SET_H

#include <QDialog>
#include <QPoint>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/vek_grf.h"

class QAction;
class QMenu;
class QPainter;

namespace editor {

class TZorbelCtrl;

inline constexpr int32_t kPickerWindows = 6;

class TfrmScreenSet : public QDialog {
public:
    explicit TfrmScreenSet(QWidget* owner = nullptr);
    ~TfrmScreenSet() override;

    void ClearChanged() { Changed = 0; }
    // False at once without a controller; otherwise Prepare, the modal run, Changed := 1, and
    // true when the picker was closed with "設定終了".
    bool Execute();
    // After OK of a picture dialog: the placed picture joins the background of later runs.
    void ApplyChanges();

    // Window size, pictures, the area's first size and the drag state, before every run.
    void Prepare();
    void Redraw();
    void DrawGrid(core::TVekGraphic& image);
    // picture mode 1: one cell of the picture; otherwise the whole screen. At least 1 x 1, so
    // an empty picture or more cells than pixels still leaves an area to drag.
    void GetCellSize(int32_t& width, int32_t& height) const;
    // Keeps Rect and the view offset on the screen and inside the picture.
    void Clamp();
    int32_t Snap(int32_t v) const { return Step == 0 ? v : (v / Step) * Step; }

    // The size of window index's screen by its head block; a size no picture can take gives
    // the window's default.
    void WindowSize(int32_t index, int32_t& width, int32_t& height) const;

    // The screen picture and the area's frame.
    void FormPaint(QPainter& painter);
    // The dashed outline of Rect, each pixel inverted once, so drawing it twice restores.
    void DrawFrame(QPainter& painter) const;
    // Mouse handlers with client pixels: the left button arms edges, a move or a view drag;
    // the right one opens the menu; any release ends the drag and takes the area from Rect.
    void FormMouseDown(Qt::MouseButton button, int x, int y);
    void FormMouseMove(int x, int y);
    void FormMouseUp(int x, int y);

    // Menu states before it opens, and its items' handlers.
    void PopupMenuPopup();
    void popDragMode_ImageAreaClick();
    void popDragMode_ViewAreaClick();
    void popAutoSizeClick();
    void popMouseMovePointClick(QAction* item);
    void popDirectInputClick();
    void popHelpClick();
    void popExitClick();

    std::unique_ptr<core::TVekGraphic> ScreenImage;
    std::unique_ptr<core::TVekGraphic> Picture;
    std::unique_ptr<core::TVekGraphic> LayerImage;
    std::array<std::unique_ptr<core::TVekGraphic>, kPickerWindows> WindowImages;
    TZorbelCtrl* ZorbelCtrl = nullptr;  // not owned; set before every run
    int32_t AreaLeft = 0, AreaTop = 0, AreaWidth = 0, AreaHeight = 0;
    int32_t ViewLeft = 0, ViewTop = 0;
    uint8_t Changed = 0;
    int32_t WindowIndex = 0;
    std::string FileName;  // picture mode 1
    std::string Message;   // picture mode 2
    int32_t DivideX = 1, DivideY = 1;
    uint8_t PictureMode = 0;  // 0 nothing, 1 the picture of FileName, 2 the text of Message
    uint8_t ViewDrag = 0;     // 1: a drag inside the area moves the view offset
    uint8_t AutoSize = 1;     // 1: the area is one picture cell and its edges stay put
    // Which drag is under way.
    bool DragLeft = false, DragRight = false, DragTop = false, DragBottom = false, DragMove = false,
         DragView = false;
    QPoint MoveStart, MoveTopLeft, MoveBottomRight, ViewStart, ViewOrigin;
    QPoint RectTopLeft, RectBottomRight;  // the area as dragged
    int32_t Step = 5;

    QMenu* PopupMenu = nullptr;
    QAction* popDragMode = nullptr;  // opens its sub-menu
    QAction* popDragMode_ImageArea = nullptr;
    QAction* popDragMode_ViewArea = nullptr;
    QAction* popAutoSize = nullptr;
    QAction* popMouseMovePoint = nullptr;  // opens its sub-menu
    QAction* popMovePoint1 = nullptr;
    QAction* popMovePoint5 = nullptr;
    QAction* popMovePoint10 = nullptr;
    QAction* popDirectInput = nullptr;
    QAction* popHelp = nullptr;
    QAction* popExit = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void BuildMenu();
    // Where a dragged edge lands: snapped, on the screen, and never on or past the other edge.
    int32_t EdgeLeft(int x, int32_t pw) const;
    int32_t EdgeRight(int x, int32_t pw) const;
    int32_t EdgeTop(int y, int32_t ph) const;
    int32_t EdgeBottom(int y, int32_t ph) const;
    void TakeAreaFromRect();
    void UpdateCursor(int x, int y);
};

// The picker of the running editor, created at start-up (TSharedForms); none before.
extern TfrmScreenSet* frmScreenSet;

}  // namespace editor

#endif
