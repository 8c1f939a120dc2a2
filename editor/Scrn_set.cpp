/*
 * Runs the modal area picker. Execute calls Prepare, which sizes the screen, layer and window
 * images from the controller's file, loads the picture or switches to text mode, and seeds Rect
 * from the Area values before exec runs the dialog. A press arms edge, move or view drags. Each
 * move recomputes Rect through the Edge helpers and Snap, runs Clamp after each change and copies
 * Rect back into Area. A release clamps once more and recomposes ScreenImage. Redraw composes
 * window 0 and the picture or text into ScreenImage, and the paint handler shows it under an
 * inverted dashed frame. ApplyChanges, when Changed is 1, stamps the placed picture into
 * LayerImage and window 0 for later runs.
 */
#include "editor/Scrn_set.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <limits>
#include <vector>

#include "editor/Oqy_ctrl.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"

namespace editor {

// Set by TSharedForms when it constructs and cleared by it when it ends; null before that.
TfrmScreenSet* frmScreenSet = nullptr;

namespace {

// One entry per picker window: head is the block name read from the controller's file, and width
// and height are the defaults used when the file gives no usable size.
struct TWindowBlock {
    const char* head;
    int32_t width;
    int32_t height;
};

// Indexed by WindowIndex. Entry 0 is also the background window that Redraw blends and
// ApplyChanges repaints, so the order matters.
constexpr std::array<TWindowBlock, kPickerWindows> kWindowBlocks = {{
    {"Zorbel", 640, 480},
    {"MessageWindow", 520, 110},
    {"SelectWindow", 400, 110},
    {"UserWindow1", 100, 100},
    {"UserWindow2", 100, 100},
    {"UserWindow3", 100, 100},
}};

// How near an edge the mouse arms it, and how far inside the area a move starts.
constexpr int64_t kEdgeReach = 3;
// The frame's dash: so many pixels inverted, then so many left alone.
constexpr int64_t kDashOn = 4;
// One dash period is 6 perimeter pixels: indices 0 to 3 are inverted and 4 and 5 are skipped, then
// it repeats.
constexpr int64_t kDashOff = 2;

// Area values come from documents, so sums and differences may leave the 32-bit range.
int32_t Saturate(int64_t v) {
    // For example, INT32_MAX plus 10 computed in 64 bits comes back as INT32_MAX rather than
    // wrapping negative.
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Returns true only when the size actually changed, so Prepare redraws the grid only on a window
// image that was just resized.
bool Resize(core::TVekGraphic& image, int32_t width, int32_t height) {
    if (image.GetWidth() == width && image.GetHeight() == height) return false;
    image.SetSize(width, height);
    return true;
}

}  // namespace

// LayerImage alone gets amBlend, set before ApplyChanges first blits a picture into it.
TfrmScreenSet::TfrmScreenSet(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmScreenSet"));
    setWindowTitle(QString::fromUtf8("レイヤーの配置設定"));
    // The cursor follows the mouse over the edges, and the right button is the picker's own.
    setMouseTracking(true);
    setContextMenuPolicy(Qt::PreventContextMenu);
    ScreenImage = std::make_unique<core::TVekGraphic>();
    Picture = std::make_unique<core::TVekGraphic>();
    LayerImage = std::make_unique<core::TVekGraphic>();
    LayerImage->SetAlphaMode(core::amBlend);
    // Every window slot gets an empty graphic here, so Prepare, Redraw and ApplyChanges can
    // dereference any index without a null check.
    for (auto& image : WindowImages) image = std::make_unique<core::TVekGraphic>();
    BuildMenu();
}

TfrmScreenSet::~TfrmScreenSet() = default;

// The menu is parented to the dialog, and each action's handler is run through plat::Guarded like
// the other event handlers here.
void TfrmScreenSet::BuildMenu() {
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    const auto item = [](QMenu* menu, const char* name, const char* caption, bool checkable) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(checkable);
        return action;
    };
    const auto guarded = [this](QAction* action, void (TfrmScreenSet::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { plat::Guarded([this, handler] { (this->*handler)(); }); });
    };

    QMenu* dragMode = PopupMenu->addMenu(QString::fromUtf8("表示位置設定モード"));
    dragMode->setObjectName(QStringLiteral("popDragModeMenu"));
    popDragMode = dragMode->menuAction();
    popDragMode->setObjectName(QStringLiteral("popDragMode"));
    popDragMode_ImageArea = item(dragMode, "popDragMode_ImageArea", "画面上の表示位置を設定する", true);
    popDragMode_ViewArea = item(dragMode, "popDragMode_ViewArea", "画像内の表示部分を表示する", true);
    popAutoSize = item(PopupMenu, "popAutoSize", "画像サイズに合わせる", true);
    PopupMenu->addSeparator();
    QMenu* movePoint = PopupMenu->addMenu(QString::fromUtf8("マウスの移動ポイント数"));
    movePoint->setObjectName(QStringLiteral("popMouseMovePointMenu"));
    popMouseMovePoint = movePoint->menuAction();
    popMouseMovePoint->setObjectName(QStringLiteral("popMouseMovePoint"));
    popMovePoint1 = item(movePoint, "popMovePoint1", "１ドット単位", true);
    popMovePoint5 = item(movePoint, "popMovePoint5", "５ドット単位", true);
    popMovePoint10 = item(movePoint, "popMovePoint10", "１０ドット単位", true);
    // The step sizes are held as action data: PopupMenuPopup compares them with Step to set the
    // check, and popMouseMovePointClick copies the chosen one into Step.
    popMovePoint1->setData(1);
    popMovePoint5->setData(5);
    popMovePoint10->setData(10);
    popDirectInput = item(PopupMenu, "popDirectInput", "座標を数値入力する", false);
    popHelp = item(PopupMenu, "popHelp", "ヘルプ", false);
    PopupMenu->addSeparator();
    popExit = item(PopupMenu, "popExit", "設定終了", false);

    // Check marks and visibility are recomputed every time the menu opens, so they follow mode
    // changes made since the last time.
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { plat::Guarded([this] { PopupMenuPopup(); }); });
    guarded(popDragMode_ImageArea, &TfrmScreenSet::popDragMode_ImageAreaClick);
    guarded(popDragMode_ViewArea, &TfrmScreenSet::popDragMode_ViewAreaClick);
    guarded(popAutoSize, &TfrmScreenSet::popAutoSizeClick);
    // Each step item passes itself, so one handler can read its value from the action's data.
    for (QAction* step : {popMovePoint1, popMovePoint5, popMovePoint10})
        connect(step, &QAction::triggered, this, [this, step] { plat::Guarded([this, step] { popMouseMovePointClick(step); }); });
    guarded(popDirectInput, &TfrmScreenSet::popDirectInputClick);
    guarded(popHelp, &TfrmScreenSet::popHelpClick);
    guarded(popExit, &TfrmScreenSet::popExitClick);
}

bool TfrmScreenSet::Execute() {
    if (ZorbelCtrl == nullptr) return false;
    Prepare();
    const int result = exec();
    // Changed is set whatever the dialog's result, so a later ApplyChanges acts unless
    // ClearChanged runs first.
    Changed = 1;
    return result == QDialog::Accepted;
}

void TfrmScreenSet::WindowSize(int32_t index, int32_t& width, int32_t& height) const {
    // The index must lie in 0 to kPickerWindows - 1; Prepare ensures this for WindowIndex.
    const TWindowBlock& block = kWindowBlocks[static_cast<size_t>(index)];
    width = block.width;
    height = block.height;
    if (ZorbelCtrl == nullptr || !ZorbelCtrl->File) return;
    width = ZorbelCtrl->File->ReadInteger(block.head, "ImageWidth", block.width);
    height = ZorbelCtrl->File->ReadInteger(block.head, "ImageHeight", block.height);
    // A size no picture can take shows the window's default size, as the player does.
    if (width <= 0 || width > plat::kMaxPictureSide) width = block.width;
    if (height <= 0 || height > plat::kMaxPictureSide) height = block.height;
    // Even when each side passes on its own, the pair is checked again, and a rejected pair falls
    // back to both defaults together.
    if (!plat::IsSanePictureSize(width, height)) {
        width = block.width;
        height = block.height;
    }
}

void TfrmScreenSet::Prepare() {
    // An out-of-range window index falls back to window 0.
    if (WindowIndex < 0 || WindowIndex >= kPickerWindows) WindowIndex = 0;
    int32_t width = 0;
    int32_t height = 0;
    WindowSize(WindowIndex, width, height);
    // The screen and layer images follow the chosen window's size; an image already that size is
    // left untouched.
    Resize(*ScreenImage, width, height);
    Resize(*LayerImage, width, height);
    core::TVekGraphic& window = *WindowImages[static_cast<size_t>(WindowIndex)];
    if (Resize(window, width, height)) DrawGrid(window);
    // The client area is fixed to the screen size, so a client pixel is a screen pixel for all the
    // mouse arithmetic.
    setFixedSize(ScreenImage->GetWidth(), ScreenImage->GetHeight());

    if (PictureMode == 1) {
        if (ZorbelCtrl->LoadImage(FileName, *Picture)) {
            // With no stored area yet, the area becomes one picture cell, and cell division needs
            // at least 1 on each axis.
            if (AreaWidth <= 0 || AreaHeight <= 0) AutoSize = 1;
            DivideX = std::max(DivideX, 1);
            DivideY = std::max(DivideY, 1);
        } else {
            // When the picture cannot be loaded, the picker falls back to text mode and shows this
            // message in the area instead.
            PictureMode = 2;
            Message = "Can't open file : " + FileName;
            DivideX = DivideY = 1;
        }
    } else if (PictureMode == 2) {
        DivideX = DivideY = 1;
    }
    if (!Picture->Font) Picture->Font = std::make_unique<plat::TFont>();
    const std::string defaultFont = plat::J("ＭＳ ゴシック");
    // The text font name comes from the Zorbel block's FontName entry, with a fixed default when
    // the entry or the file is missing.
    Picture->Font->Name = ZorbelCtrl->File ? ZorbelCtrl->File->ReadString("Zorbel", "FontName", defaultFont) : defaultFont;
    Picture->Font->Size = 16;
    Picture->Font->Color = plat::clBlack;
    Picture->Font->Style = 0;

    if (PictureMode == 1) {
        // The area is recomputed as one cell when it is empty, divided or auto-sized. Example: a
        // 640 x 480 picture with DivideX 4 and DivideY 2 gives 160 x 240.
        if (AreaWidth <= 0 || AreaHeight <= 0 || DivideX > 1 || DivideY > 1 || AutoSize == 1)
            GetCellSize(AreaWidth, AreaHeight);
    } else if (AreaWidth <= 0 || AreaHeight <= 0) {
        // An area starting at or beyond the screen's edge still gets a pixel, so a release
        // can pull it back onto the screen.
        AreaWidth = std::max(Saturate(int64_t{width} - AreaLeft), 1);
        AreaHeight = std::max(Saturate(int64_t{height} - AreaTop), 1);
    }
    // Drag state from a previous run must not carry over into the new one.
    DragLeft = DragRight = DragTop = DragBottom = DragMove = DragView = false;
    MoveStart = MoveTopLeft = MoveBottomRight = ViewStart = ViewOrigin = QPoint();
    RectTopLeft = QPoint(AreaLeft, AreaTop);
    // Rect is the exclusive bottom-right corner, computed in 64 bits and saturated so that huge
    // stored values cannot wrap.
    RectBottomRight = QPoint(Saturate(int64_t{AreaLeft} + AreaWidth), Saturate(int64_t{AreaTop} + AreaHeight));
    Redraw();
}

void TfrmScreenSet::DrawGrid(core::TVekGraphic& image) {
    // True for 0, 9, 10, 19, 20 and so on, so grey 2 x 2 dots fall where pairs of 10-pixel grid
    // lines cross.
    const auto onGrid = [](int n) { return (n + 1) % 10 <= 1; };
    for (int y = 0; y < image.GetHeight(); ++y) {
        if (!onGrid(y)) continue;
        for (int x = 0; x < image.GetWidth(); ++x)
            if (onGrid(x)) image.FillRect(x, y, 1, 1, 0xAAAAAA);
    }
}

void TfrmScreenSet::GetCellSize(int32_t& width, int32_t& height) const {
    if (PictureMode == 1) {
        // Integer division drops remainders. Example: a picture 100 wide with DivideX 3 gives
        // cells 33 wide; an empty picture ends up as 1 after the max below.
        width = Picture->GetWidth() / std::max(DivideX, 1);
        height = Picture->GetHeight() / std::max(DivideY, 1);
    } else {
        width = ScreenImage->GetWidth();
        height = ScreenImage->GetHeight();
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
}

void TfrmScreenSet::Clamp() {
    int32_t pw = 0;
    int32_t ph = 0;
    GetCellSize(pw, ph);
    const int64_t width = ScreenImage->GetWidth();
    const int64_t height = ScreenImage->GetHeight();
    QPoint& tl = RectTopLeft;
    QPoint& br = RectBottomRight;
    // Under AutoSize the frame is always exactly one cell from its top-left, whatever was dragged.
    if (AutoSize == 1) br = QPoint(Saturate(int64_t{tl.x()} + pw), Saturate(int64_t{tl.y()} + ph));
    // A rect past the left or top edge is shifted to 0 while keeping the stored area size
    // (AreaWidth, AreaHeight), not the rect's current size.
    if (tl.x() < 0) {
        tl.setX(0);
        br.setX(AreaWidth);
    }
    if (tl.y() < 0) {
        tl.setY(0);
        br.setY(AreaHeight);
    }
    // Example: screen 640, AreaWidth 200 and br.x 700 give br.x 640 and tl.x 440; an area wider
    // than the screen pins tl to 0.
    if (br.x() > width) {
        br.setX(static_cast<int>(width));
        tl.setX(Saturate(std::max<int64_t>(width - AreaWidth, 0)));
    }
    if (br.y() > height) {
        br.setY(static_cast<int>(height));
        tl.setY(Saturate(std::max<int64_t>(height - AreaHeight, 0)));
    }
    // The view offset stays non-negative, and the frame's width of picture past it must fit in the
    // cell. Example: pw 300, rect 200 and ViewLeft 150 give ViewLeft 100.
    if (ViewDrag == 1) {
        ViewLeft = std::max(ViewLeft, 0);
        ViewTop = std::max(ViewTop, 0);
        const int64_t rectWidth = int64_t{br.x()} - tl.x();
        const int64_t rectHeight = int64_t{br.y()} - tl.y();
        if (int64_t{pw} - ViewLeft < rectWidth) ViewLeft = Saturate(pw - rectWidth);
        if (int64_t{ph} - ViewTop < rectHeight) ViewTop = Saturate(ph - rectHeight);
    } else {
        // Outside view-drag mode the picture is always shown from its cell's origin.
        ViewLeft = 0;
        ViewTop = 0;
    }
}

void TfrmScreenSet::Redraw() {
    // With nothing to show, the screen image keeps whatever it last held.
    if (PictureMode == 0) return;
    const core::TVekGraphic& window0 = *WindowImages[0];
    ScreenImage->FillRect(0, 0, window0.GetWidth(), window0.GetHeight(), plat::clWhite);
    // Window 0 is blended at alpha 128 over white, so placed pictures and the grid show faded
    // behind the area.
    window0.BlendBlit(*ScreenImage, 0, 0, window0.GetWidth(), window0.GetHeight(), 0, 0, 128);
    if (PictureMode == 1) {
        // Only the area's own size of the picture is copied, taken from the view offset within the
        // picture.
        Picture->Blit(*ScreenImage, AreaLeft, AreaTop, AreaWidth, AreaHeight, ViewLeft, ViewTop);
    } else {
        // A size no picture can take would leave the old picture to write the text into: the
        // text is laid out for the screen's size instead, as the player does.
        int32_t textWidth = std::max(AreaWidth, 10);
        int32_t textLimit = AreaHeight;
        if (textWidth > plat::kMaxPictureSide) textWidth = ScreenImage->GetWidth();
        if (textLimit > plat::kMaxPictureSide) textLimit = ScreenImage->GetHeight();
        Picture->Text = Message;
        Picture->RenderTextFit(textWidth, textLimit);
        // The rendered text picture decides the width copied, while the area's height still bounds
        // it.
        Picture->Blit(*ScreenImage, AreaLeft, AreaTop, Picture->GetWidth(), AreaHeight, 0, 0);
    }
    // Only a repaint is scheduled here; the frame is drawn over the screen image during the paint.
    update();
}

void TfrmScreenSet::ApplyChanges() {
    // Acts once per Changed: it is cleared first, so a second call does nothing until the next
    // Execute.
    if (Changed != 1) return;
    Changed = 0;
    Picture->Blit(*LayerImage, AreaLeft, AreaTop, AreaWidth, AreaHeight, ViewLeft, ViewTop);
    core::TVekGraphic& window0 = *WindowImages[0];
    window0.FillRect(0, 0, window0.GetWidth(), window0.GetHeight(), plat::clWhite);
    // Window 0 is rebuilt as white plus every picture placed so far, since LayerImage accumulates
    // them.
    LayerImage->Blit(window0, 0, 0, LayerImage->GetWidth(), LayerImage->GetHeight(), 0, 0);
    // The grid goes on the current window afterwards; when that is window 0 it lies over the
    // placed pictures.
    DrawGrid(*WindowImages[static_cast<size_t>(WindowIndex)]);
}

// ---------------------------------------------------------------- painting

void TfrmScreenSet::FormPaint(QPainter& painter) {
    // Image may be absent before the first Prepare; the frame is still drawn.
    if (ScreenImage->Image) painter.drawImage(0, 0, ScreenImage->Image->ToQImage());
    DrawFrame(painter);
}

void TfrmScreenSet::DrawFrame(QPainter& painter) const {
    const int64_t left = RectTopLeft.x(), top = RectTopLeft.y();
    // Right and bottom are the last pixels inside Rect, because RectBottomRight is exclusive.
    const int64_t right = int64_t{RectBottomRight.x()} - 1, bottom = int64_t{RectBottomRight.y()} - 1;
    if (right < left || bottom < top) return;
    // The outline is walked clockwise from the top-left corner and every pixel of it is met
    // once, corners included, so the dash runs on around the corners and inverting twice
    // restores. Only the part on the client area is visited.
    const int64_t w = right - left, h = bottom - top;
    const int64_t maxX = width() - 1, maxY = height() - 1;
    std::vector<QPoint> points;
    const auto add = [&points](int64_t index, int64_t x, int64_t y) {
        if (index % (kDashOn + kDashOff) < kDashOn) points.emplace_back(static_cast<int>(x), static_cast<int>(y));
    };
    const auto rowRange = [&](int64_t from, int64_t to, auto&& visit) {
        for (int64_t v = std::max<int64_t>(from, 0); v <= std::min(to, maxX); ++v) visit(v);
    };
    const auto colRange = [&](int64_t from, int64_t to, auto&& visit) {
        for (int64_t v = std::max<int64_t>(from, 0); v <= std::min(to, maxY); ++v) visit(v);
    };
    if (top >= 0 && top <= maxY) rowRange(left, right, [&](int64_t x) { add(x - left, x, top); });
    // The h and w guards keep a one-pixel-high or one-pixel-wide rect from visiting its row or
    // column twice, which would undo the inversion.
    if (h > 0 && right >= 0 && right <= maxX) colRange(top + 1, bottom, [&](int64_t y) { add(w + (y - top), right, y); });
    if (h > 0 && bottom >= 0 && bottom <= maxY)
        rowRange(left, right - 1, [&](int64_t x) { add(w + h + (right - x), x, bottom); });
    if (h > 0 && w > 0 && left >= 0 && left <= maxX)
        colRange(top + 1, bottom - 1, [&](int64_t y) { add(2 * w + h + (bottom - y), left, y); });
    if (points.empty()) return;
    painter.save();
    // NotDestination inverts each covered pixel whatever the pen colour; a pen width of 0 gives
    // single-pixel points.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(Qt::black, 0));
    painter.drawPoints(points.data(), static_cast<int>(points.size()));
    painter.restore();
}

void TfrmScreenSet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    plat::Guarded([this, &painter] { FormPaint(painter); });
}

// ---------------------------------------------------------------- mouse

void TfrmScreenSet::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Coordinates are taken before the guarded call, and only the button and position are passed
    // on.
    plat::Guarded([this, event, at] { FormMouseDown(event->button(), at.x(), at.y()); });
}

void TfrmScreenSet::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    plat::Guarded([this, at] { FormMouseMove(at.x(), at.y()); });
}

void TfrmScreenSet::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    plat::Guarded([this, at] { FormMouseUp(at.x(), at.y()); });
}

void TfrmScreenSet::FormMouseDown(Qt::MouseButton button, int x, int y) {
    if (button == Qt::RightButton) {
        // The menu opens at the click, mapped from client to global coordinates.
        PopupMenu->popup(mapToGlobal(QPoint(x, y)));
        return;
    }
    if (button != Qt::LeftButton) return;
    const int64_t left = RectTopLeft.x(), top = RectTopLeft.y();
    const int64_t right = RectBottomRight.x(), bottom = RectBottomRight.y();
    // Near means strictly within 2 pixels. Example: with left at 100, x from 98 to 102 arms the
    // left edge.
    const auto near = [](int64_t v, int64_t edge) { return edge - kEdgeReach < v && v < edge + kEdgeReach; };
    if (AutoSize == 0) {
        const bool betweenTopAndBottom = top < y && y < bottom;
        const bool betweenLeftAndRight = left < x && x < right;
        // Each test is separate, so a press near a corner arms both of its edges and drags them
        // together.
        if (near(x, left) && betweenTopAndBottom) DragLeft = true;
        if (near(x, right) && betweenTopAndBottom) DragRight = true;
        if (near(y, top) && betweenLeftAndRight) DragTop = true;
        if (near(y, bottom) && betweenLeftAndRight) DragBottom = true;
    }
    // The inside zone starts more than 3 pixels in, so x 103 with left 100 arms neither an edge
    // nor a move.
    const bool inside = left + kEdgeReach < x && x < right - kEdgeReach && top + kEdgeReach < y && y < bottom - kEdgeReach;
    if (!inside) return;
    // In view-drag mode, pressing inside pans the picture rather than moving the frame.
    if (ViewDrag == 1) {
        DragView = true;
        ViewStart = QPoint(x, y);
        ViewOrigin = QPoint(ViewLeft, ViewTop);
    } else {
        DragMove = true;
        MoveStart = QPoint(x, y);
        MoveTopLeft = RectTopLeft;
        MoveBottomRight = RectBottomRight;
    }
}

// A dragged edge stops at the screen's edge (a clamp would shift the opposite edge instead)
// and keeps the area at least one pixel wide or high.
int32_t TfrmScreenSet::EdgeLeft(int x, int32_t pw) const {
    const int64_t right = RectBottomRight.x();
    // Snap truncates toward zero. Example: step 5 turns 123 into 120 and -7 into -5.
    int64_t v = Snap(x);
    // In picture mode the area may be at most one cell wide. Example: right 300 and pw 100 hold
    // the left edge at 200 or more.
    if (PictureMode == 1 && right - v > pw) v = right - pw;
    return Saturate(std::min(std::max<int64_t>(v, 0), right - 1));
}

int32_t TfrmScreenSet::EdgeRight(int x, int32_t pw) const {
    int64_t v = Snap(x);
    // In picture mode the right edge stops one cell past AreaLeft; the result always lies between
    // left + 1 and the screen's width.
    if (PictureMode == 1 && int64_t{x} - AreaLeft > pw) v = int64_t{AreaLeft} + pw;
    return Saturate(std::max<int64_t>(std::min<int64_t>(v, ScreenImage->GetWidth()), int64_t{RectTopLeft.x()} + 1));
}

int32_t TfrmScreenSet::EdgeTop(int y, int32_t ph) const {
    const int64_t bottom = RectBottomRight.y();
    int64_t v = Snap(y);
    // Same rule as EdgeLeft, vertically: at most one cell high and at least one pixel.
    if (PictureMode == 1 && bottom - v > ph) v = bottom - ph;
    return Saturate(std::min(std::max<int64_t>(v, 0), bottom - 1));
}

int32_t TfrmScreenSet::EdgeBottom(int y, int32_t ph) const {
    int64_t v = Snap(y);
    if (PictureMode == 1 && int64_t{y} - AreaTop > ph) v = int64_t{AreaTop} + ph;
    return Saturate(std::max<int64_t>(std::min<int64_t>(v, ScreenImage->GetHeight()), int64_t{RectTopLeft.y()} + 1));
}

// Area is the exclusive-corner Rect turned into origin and size, saturated in case the corners lie
// far apart.
void TfrmScreenSet::TakeAreaFromRect() {
    AreaLeft = RectTopLeft.x();
    AreaTop = RectTopLeft.y();
    AreaWidth = Saturate(int64_t{RectBottomRight.x()} - RectTopLeft.x());
    AreaHeight = Saturate(int64_t{RectBottomRight.y()} - RectTopLeft.y());
}

void TfrmScreenSet::FormMouseMove(int x, int y) {
    int32_t pw = 0;
    int32_t ph = 0;
    GetCellSize(pw, ph);
    bool moved = false;
    // Clamp runs after each single change, so every following edge sees a rect that is already on
    // the screen.
    const auto step = [this, &moved] {
        Clamp();
        moved = true;
    };
    if (DragLeft) {
        RectTopLeft.setX(EdgeLeft(x, pw));
        step();
    }
    if (DragRight) {
        RectBottomRight.setX(EdgeRight(x, pw));
        step();
    }
    if (DragTop) {
        RectTopLeft.setY(EdgeTop(y, ph));
        step();
    }
    if (DragBottom) {
        RectBottomRight.setY(EdgeBottom(y, ph));
        step();
    }
    if (DragMove) {
        // The move is relative to the press: the press-time corner plus the mouse travel, snapped.
        // Example: step 5, corner 100 and travel 7 give 105.
        const int32_t left = Snap(Saturate(int64_t{MoveTopLeft.x()} + x - MoveStart.x()));
        const int32_t top = Snap(Saturate(int64_t{MoveTopLeft.y()} + y - MoveStart.y()));
        RectTopLeft = QPoint(left, top);
        // The size is kept from Area, so a move never resizes the frame.
        RectBottomRight = QPoint(Saturate(int64_t{left} + AreaWidth), Saturate(int64_t{top} + AreaHeight));
        step();
    }
    if (moved) {
        TakeAreaFromRect();
        // Edge and move drags repaint only the frame; the picture is recomposed by Redraw on
        // release.
        update();
    }
    if (DragView) {
        // The offset moves against the mouse: dragging 20 pixels right lowers ViewLeft by 20, so
        // the picture follows the hand.
        ViewLeft = Snap(Saturate(int64_t{ViewOrigin.x()} - x + ViewStart.x()));
        ViewTop = Snap(Saturate(int64_t{ViewOrigin.y()} - y + ViewStart.y()));
        Clamp();
        Redraw();
    }
    // With mouse tracking on, this also runs when no button is held, so the cursor previews what a
    // press would do.
    UpdateCursor(x, y);
}

void TfrmScreenSet::UpdateCursor(int x, int y) {
    const int64_t left = RectTopLeft.x(), top = RectTopLeft.y();
    const int64_t right = RectBottomRight.x(), bottom = RectBottomRight.y();
    const auto near = [](int64_t v, int64_t edge) { return edge - kEdgeReach < v && v < edge + kEdgeReach; };
    Qt::CursorShape shape = Qt::ArrowCursor;
    // Horizontal is tested first, so a corner shows the horizontal resize cursor.
    if (AutoSize == 0 || PictureMode != 1) {
        if ((near(x, left) || near(x, right)) && top < y && y < bottom)
            shape = Qt::SizeHorCursor;
        else if ((near(y, top) || near(y, bottom)) && left < x && x < right)
            shape = Qt::SizeVerCursor;
    }
    // The move cursor uses the same more-than-3-pixels-inside zone as FormMouseDown.
    if (shape == Qt::ArrowCursor && left + kEdgeReach < x && x < right - kEdgeReach && top + kEdgeReach < y &&
        y < bottom - kEdgeReach)
        shape = Qt::SizeAllCursor;
    // setCursor is called only when the shape changes, not on every move.
    if (cursor().shape() != shape) setCursor(shape);
}

void TfrmScreenSet::FormMouseUp(int, int) {
    // Any button's release ends every drag; the coordinates are not used.
    DragLeft = DragRight = DragTop = DragBottom = DragMove = DragView = false;
    MoveStart = MoveTopLeft = MoveBottomRight = ViewStart = ViewOrigin = QPoint();
    TakeAreaFromRect();
    Clamp();
    // The clamp may have moved an area that began off the screen: the caller gets what the
    // frame shows.
    TakeAreaFromRect();
    Redraw();
}

// ---------------------------------------------------------------- menu

void TfrmScreenSet::PopupMenuPopup() {
    // The drag mode and auto-size items appear only in picture mode, and the drag mode cannot be
    // changed while AutoSize is on.
    popDragMode->setVisible(PictureMode == 1);
    popDragMode->setEnabled(AutoSize == 0);
    popDragMode_ImageArea->setChecked(ViewDrag == 0);
    popDragMode_ViewArea->setChecked(ViewDrag == 1);
    popAutoSize->setVisible(PictureMode == 1);
    popAutoSize->setChecked(AutoSize == 1);
    for (QAction* item : {popMovePoint1, popMovePoint5, popMovePoint10}) item->setChecked(item->data().toInt() == Step);
}

void TfrmScreenSet::popDragMode_ImageAreaClick() {
    // Ignored outside picture mode, where there is no view to pan.
    if (PictureMode == 1) ViewDrag = 0;
}

void TfrmScreenSet::popDragMode_ViewAreaClick() {
    if (PictureMode == 1) ViewDrag = 1;
}

void TfrmScreenSet::popAutoSizeClick() {
    AutoSize = AutoSize == 1 ? 0 : 1;
    if (AutoSize == 1) {
        // The area reaches as far as the whole picture can show; the frame keeps one cell.
        AreaWidth = ScreenImage->GetWidth();
        AreaHeight = ScreenImage->GetHeight();
        Clamp();
        // View dragging is switched off after the clamp, so the next Clamp zeroes the view offset.
        ViewDrag = 0;
    }
    Redraw();
}

void TfrmScreenSet::popMouseMovePointClick(QAction* item) {
    const int tag = item != nullptr ? item->data().toInt() : 0;
    // A missing action or data value of 0 falls back to a step of 5.
    Step = tag == 0 ? 5 : tag;
}

// The picker offers no numeric entry and no help page of its own: these items change nothing.
void TfrmScreenSet::popDirectInputClick() {}
void TfrmScreenSet::popHelpClick() {}

// Accepting makes Execute return true.
void TfrmScreenSet::popExitClick() { accept(); }

}  // namespace editor
