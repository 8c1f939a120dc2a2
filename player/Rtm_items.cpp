// The main window's overlay items and choices (@DynamicLayer, @DynamicLayerClear, @Select) and
// the input that reaches them: hover focus, clicks on items, keys, and clicks or keys that end
// a wait.
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cstdint>

#include "core/cmd_keys.h"
#include "platform/cp932.h"
#include "player/Rtm_main.h"

namespace player {

namespace keys = core::cmdkeys;

namespace {

// This book and page are kept-called when a timed @Select asks for a gauge.
constexpr char kSystemBook[] = "_system";
constexpr char kTimerPage[] = "_timer";

// A size from a command that no picture can take falls back to the window's size.
int32_t SizeOrWindow(int32_t size, int32_t window) { return size < 1 || size > plat::kMaxPictureSide ? window : size; }

// Any word other than the two recognised ones, including an empty one, gives daNone. Such an item
// is not clickable, and ExecDynamicLayer then skips the clickable keys.
uint8_t ActiveAreaOf(const std::string& word) {
    namespace dl = keys::DynamicLayer;
    if (word == dl::ClickableModeAll) return daAll;
    if (word == dl::ClickableModeOpaque) return daOpaque;
    return daNone;
}

// An unrecognised word falls back on the area: a clickable item becomes dmWaiting and any other
// becomes dmDisable.
uint8_t ActiveModeOf(const std::string& word, uint8_t activeArea) {
    namespace dl = keys::DynamicLayer;
    if (word == dl::ActiveModeDisable) return dmDisable;
    if (word == dl::ActiveModeWaiting) return dmWaiting;
    if (word == dl::ActiveModeAlways) return dmAlways;
    return activeArea != daNone ? dmWaiting : dmDisable;
}

}  // namespace

// ---------------------------------------------------------------- commands

int TfrmMain::ExecDynamicLayer(const core::TZorbelCommand& command) {
    namespace dl = keys::DynamicLayer;
    // Builds one overlay item from the command's keys and hands it to window 0. Window 0 supplies
    // the text font and the fallback size.
    core::TVariableCtrl& variables = *AccessControl->Variables;
    const TZorbelWindow& main = *ScreenControl->GetWindow(0);
    // The item is owned here until AddDynamicLayer takes it.
    auto item = std::make_unique<TDynamicLayerList>();
    TDLProperty& p = item->Property;
    // The picture stays null for a text item, a failed load or an unknown type, and SetImage then
    // receives null.
    std::unique_ptr<core::TVekGraphic> picture;

    // For a type that is neither image nor text, neither branch runs, so the item gets only its
    // area and click settings.
    const std::string type = command.ReadString(dl::Type, dl::TypeDefault);
    if (type == dl::TypeImage) {
        const std::string file = command.ReadString(dl::ImageFileName, dl::ImageFileNameDefault);
        picture = std::make_unique<core::TVekGraphic>();
        if (AccessControl->LoadImage(file, *picture)) {
            TDLProperty_Image& image = p.Image;
            image.FileName = file;
            image.AnimeCount = command.ReadInteger(dl::ImageAnimeCount, dl::ImageAnimeCountDefault);
            image.DivideCount = command.ReadInteger(dl::ImageDivideCount, dl::ImageDivideCountDefault);
            image.IndexDisable = command.ReadInteger(dl::ImageIndexDisable, dl::ImageIndexDefault);
            image.IndexEnable = command.ReadInteger(dl::ImageIndexEnable, dl::ImageIndexDefault);
            image.IndexActive = command.ReadInteger(dl::ImageIndexActive, dl::ImageIndexDefault);
            // The animation type stays atNone unless the picture has more than one frame.
            image.AnimeType = atNone;
            if (image.AnimeCount > 1) {
                const std::string anime = command.ReadString(dl::ImageAnimeType, dl::ImageAnimeTypeDefault);
                if (anime == dl::ImageAnimeTypeRepeat) {
                    image.AnimeType = atRepeat;
                } else if (anime == dl::ImageAnimeTypeOnce || anime == dl::ImageAnimeTypeTimer) {
                    image.AnimeType = anime == dl::ImageAnimeTypeOnce ? atOnce : atTimer;
                    // Once and timer animations start at AnimeIndex 1; repeat keeps the default
                    // index.
                    p.AnimeIndex = 1;
                }
            }
        } else {
            // The author sees which picture is missing, where it would have been.
            p.Text.Text = "Image load error - \"" + file + "\"";
            // On a failed load the item becomes a text item carrying the message. No font fields
            // are set on this path.
            picture.reset();
        }
    } else if (type == dl::TypeText) {
        // The text is evaluated through EvalText. The font name and style come from window 0; the
        // size is fixed at 16 and the colour at black.
        p.Text.Text = variables.EvalText(command.ReadString(dl::TextText, dl::TextTextDefault));
        p.Text.FontName = main.FontName;
        p.Text.FontStyle = main.FontStyle;
        p.Text.FontSize = 16;
        p.Text.FontColor = plat::clBlack;
    }

    p.ActiveArea = ActiveAreaOf(command.ReadString(dl::ClickableMode, dl::ClickableModeDefault));
    if (p.ActiveArea != daNone) {
        TDLProperty_Clickable& clickable = p.Clickable;
        clickable.BookName = command.ReadString(dl::ClickableBookName, dl::ClickableNameDefault);
        clickable.PageName = command.ReadString(dl::ClickablePageName, dl::ClickableNameDefault);
        clickable.AutoClear = command.ReadBool(dl::ClickableClear, dl::ClickableClearDefault);
        clickable.Cursor = command.ReadBool(dl::ClickableCursor, dl::ClickableCursorDefault);
        // A move is the default. A call becomes pcKeepCall or pcCall depending on a second flag.
        clickable.PageChange = pcMove;
        if (command.ReadString(dl::ClickableMove, dl::ClickableMoveDefault) == dl::ClickableMoveCall)
            clickable.PageChange =
                command.ReadBool(dl::ClickableKeepExecuteMode, dl::ClickableKeepExecuteModeDefault) ? pcKeepCall : pcCall;
    }

    // Each area key is read as a string and evaluated through EvalValue. Width and height below 1
    // or above kMaxPictureSide take window 0's image size: a width of 0 on a 640-wide window gives
    // 640. Left and top are not limited.
    const auto operand = [&](const char* key) { return variables.EvalValue(command.ReadString(key, dl::AreaDefault)); };
    p.Left = operand(dl::AreaLeft);
    p.Top = operand(dl::AreaTop);
    p.Width = SizeOrWindow(operand(dl::AreaWidth), main.ImageWidth);
    p.Height = SizeOrWindow(operand(dl::AreaHeight), main.ImageHeight);
    p.AttrID = command.ReadInteger(dl::AttrID, dl::AttrIDDefault);
    // The mode is read after the area because its fallback depends on the area.
    p.ActiveMode = ActiveModeOf(command.ReadString(dl::ActiveMode, dl::ActiveModeDefault), p.ActiveArea);

    item->SetImage(picture.get());
    ScreenControl->AddDynamicLayer(0, std::move(item));
    // Without this flag the new item appears only at the next refresh of window 0.
    if (command.ReadBool(dl::ScrnRefresh, dl::ScrnRefreshDefault)) ScreenControl->Refresh(0);
    return 1;
}

// Which items go is decided by ClearDynamicLayers from the AttrID read here.
int TfrmMain::ExecDynamicLayerClear(const core::TZorbelCommand& command) {
    namespace dc = keys::DynamicLayerClear;
    ScreenControl->ClearDynamicLayers(0, command.ReadInteger(dc::AttrID, dc::AttrIDDefault));
    if (command.ReadBool(dc::ScrnRefresh, dc::ScrnRefreshDefault)) ScreenControl->Refresh(0);
    return 1;
}

// Lays out the choices as text items stacked downward, then starts a wait that a click on an
// active item ends and, optionally, a timer ends.
int TfrmMain::ExecSelect(const core::TZorbelCommand& command) {
    namespace sl = keys::Select;
    core::TVariableCtrl& variables = *AccessControl->Variables;
    TZorbelProcess& process = *AccessControl->Process;
    const TZorbelWindow& main = *ScreenControl->GetWindow(0);
    // The command's own numbers first, so a layer that is not found leaves them, not garbage.
    int32_t left = command.ReadInteger(sl::AreaLeft, sl::AreaDefault);
    int32_t top = command.ReadInteger(sl::AreaTop, sl::AreaDefault);
    int32_t width = command.ReadInteger(sl::AreaWidth, sl::AreaDefault);
    // GetLayerArea overwrites left, top and width from the named layer. Its height is discarded
    // because each choice's height comes from its own text.
    if (command.ReadBool(sl::AreaImport, sl::AreaImportDefault)) {
        int32_t height = 0;
        ScreenControl->GetLayerArea(0, command.ReadString(sl::AreaImportLayer, sl::AreaImportLayerDefault), left, top,
                                    width, height);
    }
    width = SizeOrWindow(width, main.ImageWidth);
    ScreenControl->ClearDynamicLayers(0, 0);

    const std::string book = AccessControl->BookName();
    // The time is zero unless a timeout is asked for, and a negative time is raised to 0, so no
    // timer is set.
    int32_t time = command.ReadBool(sl::Timeout, sl::TimeoutDefault) ? command.ReadInteger(sl::Time, sl::TimeDefault) : 0;
    time = std::max(time, 0);
    // y is 64-bit so adding heights cannot overflow, and each top is clamped into int32 range
    // before use.
    int64_t y = top;
    // At most MaxChoices choices, numbered from 1. The first empty page name ends the list, while
    // a choice whose evaluated text is empty is skipped and later ones are still read. For
    // example, texts "Yes", "" and "No" on three pages give two items, with "No" directly below
    // "Yes".
    for (int32_t n = 1; n <= sl::MaxChoices; ++n) {
        const std::string page = command.ReadString(sl::Page(n), sl::PageDefault);
        if (page.empty()) break;
        const std::string text = variables.EvalText(command.ReadString(sl::Text(n), sl::TextDefault));
        if (text.empty()) continue;
        const int32_t at = static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX));
        // AddSelectItem returns 0 when no item was made, so the next choice takes the same y.
        y += AddSelectItem(text, book, page, left, at, width, time);
    }
    // The window is composed and presented once, after all the choices are added.
    ScreenControl->Compose(0);
    ScreenControl->Present(0);

    process.StartWait();
    process.SetWaitCancelActiveClick();
    // The timer is armed only for a positive time, after the wait and its click cancel are set up.
    if (time > 0) {
        process.SetWaitCancelTimer(time);
        // The library's page may show a gauge; its return restores this wait.
        if (command.ReadBool(sl::TimerGauge, sl::TimerGaugeDefault)) AccessControl->KeepCall(kSystemBook, kTimerPage);
    }
    return 1;
}

// Builds one choice: its AttrID is kAttrSelect, it is clickable over its whole area, it is active
// while waiting, and it moves to book/page with both flags set true. The height read back after
// SetImage is what the caller adds to y.
int32_t TfrmMain::AddSelectItem(const std::string& text, const std::string& book, const std::string& page,
                                int32_t left, int32_t top, int32_t width, int32_t time) {
    auto item = std::make_unique<TDynamicLayerList>();
    TDLProperty& p = item->Property;
    p.AttrID = kAttrSelect;
    p.ActiveArea = daAll;
    p.ActiveMode = dmWaiting;
    p.Clickable = TDLProperty_Clickable{book, page, pcMove, true, true};
    p.Left = left;
    p.Top = top;
    p.Width = width;
    p.Text.Text = text;
    if (time > 0) {
        // In the last second the choices become timed-out items and go with the time.
        p.Image.AnimeType = atTimer;
        p.Image.AnimeCount = 1;
    }
    // On failure the item is destroyed with its unique_ptr and no height is added.
    if (!item->SetImage(nullptr)) return 0;
    const int32_t height = p.Height;
    ScreenControl->AddDynamicLayer(0, std::move(item));
    return height;
}

// ---------------------------------------------------------------- input

void TfrmMain::UpdateCursor() {
    // The cursor is changed only when the focus state differs from SelectCursorShown, not on every
    // move. Without a screen control the plain cursor is used.
    const TDynamicLayer* items = ScreenControl ? ScreenControl->GetDynamicLayer(0) : nullptr;
    const bool select = items && items->HasFocus();
    if (select == SelectCursorShown) return;
    SelectCursorShown = select;
    if (select)
        setCursor(SelectCursor);
    else
        unsetCursor();
}

// x and y are picture coordinates. With click mode 0 the hover is not updated, though the cursor
// is still checked; mode 2 is passed to UpdateHover as a flag.
void TfrmMain::FormMouseMove(int x, int y) {
    if (!AccessControl) return;
    TDynamicLayer* items = ScreenControl->GetDynamicLayer(0);
    if (!items) return;
    const int mode = AccessControl->Process->GetClickMode();
    // Only the changed parts are repainted, and only when the hover actually changed.
    if (mode != 0 && items->UpdateHover(x, y, mode == 2)) ScreenControl->RefreshChanges(0);
    UpdateCursor();
}

// TakeClick fills book, page and the change kind from the focused item. The result is false with
// no items, with click mode 0, or when nothing is taken. Otherwise the page changes by that kind,
// window 0 is refreshed and the process continues. True tells the caller the click was used.
bool TfrmMain::ClickFocusedItem() {
    TDynamicLayer* items = ScreenControl->GetDynamicLayer(0);
    TZorbelProcess& process = *AccessControl->Process;
    std::string book, page;
    uint8_t change = pcMove;
    if (!items || process.GetClickMode() == 0 || !items->TakeClick(book, page, change)) return false;
    switch (change) {
        case pcCall: AccessControl->Call(book, page); break;
        case pcKeepCall: AccessControl->KeepCall(book, page); break;
        default: AccessControl->Move(book, page); break;
    }
    ScreenControl->Refresh(0);
    process.Continue();
    UpdateCursor();
    return true;
}

// Only the left button counts. The message skip is cleared on every left click, even one that hits
// an item. An any-key wait is continued only when no item took the click.
void TfrmMain::FormMouseDown(Qt::MouseButton button) {
    if (button != Qt::LeftButton || !AccessControl) return;
    TZorbelProcess& process = *AccessControl->Process;
    process.ClearMessageSkip();
    if (ClickFocusedItem()) return;
    if (process.IsAnykeyClick()) process.Continue();
}

void TfrmMain::FormMouseDown(Qt::MouseButton button, int x, int y) {
    // A click where the pointer has not moved since an item appeared under it still finds
    // that item: the focus is brought up to date first.
    if (button == Qt::LeftButton) FormMouseMove(x, y);
    FormMouseDown(button);
}

// Space, Return and Enter act as a click; Up and Down move the focus by one; all other keys are
// ignored. Unlike the mouse, keys do not clear the message skip.
void TfrmMain::FormKeyDown(int key) {
    if (!AccessControl) return;
    TZorbelProcess& process = *AccessControl->Process;
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A wait that keys may end ends; in one that only items end, the key takes the
        // focused item, so choices can be made without a mouse.
        if (process.IsAnykeyClick())
            process.Continue();
        else
            ClickFocusedItem();
        return;
    }
    if (key != Qt::Key_Up && key != Qt::Key_Down) return;
    TDynamicLayer* items = ScreenControl->GetDynamicLayer(0);
    const int mode = process.GetClickMode();
    // Only the changed parts are repainted, and only when the focus actually moved.
    if (items && mode != 0 && items->MoveFocus(key == Qt::Key_Down ? 1 : -1, mode == 2))
        ScreenControl->RefreshChanges(0);
}

// The window position is converted to picture coordinates before any item test.
void TfrmMain::mousePressEvent(QMouseEvent* event) {
    const QPoint at = ToPicture(event->position().toPoint());
    FormMouseDown(event->button(), at.x(), at.y());
}

void TfrmMain::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = ToPicture(event->position().toPoint());
    FormMouseMove(at.x(), at.y());
}

void TfrmMain::keyPressEvent(QKeyEvent* event) { FormKeyDown(event->key()); }

// ---------------------------------------------------------------- showing a part

void TfrmMain::DrawPictureArea(const core::TVekGraphic& picture, const TDLArea& area) {
    // Copies one rectangle of the picture into shown_ when shown_ already has the picture's size
    // and RGB32 format; otherwise the whole picture is redrawn. The area is clipped to the
    // picture: left -10 and right 700 on a 640-wide picture give 0 to 640. Alpha is forced opaque
    // on each copied pixel.
    if (!picture.Image) return;
    if (shown_.size() != QSize(picture.GetWidth(), picture.GetHeight()) || shown_.format() != QImage::Format_RGB32) {
        DrawPicture(picture);
        return;
    }
    const TDLArea part{std::max(area.Left, 0), std::max(area.Top, 0), std::min(area.Right, picture.GetWidth()),
                       std::min(area.Bottom, picture.GetHeight())};
    if (part.Empty()) return;
    for (int y = part.Top; y < part.Bottom; ++y) {
        const uint32_t* from = picture.Image->Row32(y);
        auto* to = reinterpret_cast<uint32_t*>(shown_.scanLine(y));
        for (int x = part.Left; x < part.Right; ++x) to[x] = from[x] | 0xFF000000u;
    }
    ++framesShown_;
    const QRect changed(part.Left, part.Top, part.Right - part.Left, part.Bottom - part.Top);
    const QRect area0 = PictureArea();
    // When the picture area is unscaled, only the changed rectangle, offset to where the picture
    // sits, is repainted; otherwise the whole widget is.
    if (area0.size() == shown_.size())
        update(changed.translated(area0.topLeft()));
    else
        update();
    if (OnFrameShown) OnFrameShown();
}

}  // namespace player
