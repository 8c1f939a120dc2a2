/*
 * Holds the player's windows, each a TZorbelWindow with its own TVekScreen of layers, and gives
 * the rest of the player access to them by window index and layer name. Window sizes, positions
 * and fonts come from the work's head blocks through HeadReader and are bounded before any picture
 * is allocated. InitWindows builds only window 0; BuildWindow builds each other window on the
 * first GetWindow or non-const ScreenOf for it, and window 0's font is checked on its first
 * GetWindow. Every layer operation goes through FindLayer, which walks the chain above the base.
 * Compose, Refresh and Present pass straight to the screen, and the overlay methods reach its
 * Overlays list.
 */
#include "player/Scrnctrl.h"

#include <QFontDatabase>
#include <QString>
#include <algorithm>
#include <utility>

#include "core/head_keys.h"
#include "core/lay_ctrl.h"
#include "core/zorbel_file.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "player/Za_ctrl.h"

namespace player {

namespace {

namespace hk = core::headkeys;

// Default font for windows whose head block names none, and for FallbackFontName when no
// AccessControl is set.
std::string DefaultFontName() { return plat::J("ＭＳ ゴシック"); }
// Names given to the layer AddStandardLayers puts at the bottom of each window and to the one it
// puts on top in window 0; FindLayer looks them up by these names.
std::string BackgroundLayerName() { return plat::J("背景レイヤー"); }
std::string MessageLayerName() { return plat::J("テキストレイヤー"); }

// Keys of a window's head block; a missing shadow colour reads as the text clSilver.
constexpr char kRelativeToMainX[] = "RelativeToMainX";
constexpr char kRelativeToMainY[] = "RelativeToMainY";
constexpr char kFontTypeBold[] = "FontTypeBold";
constexpr char kFontTypeItalic[] = "FontTypeItalic";
constexpr char kFontTypeShadow[] = "FontTypeShadow";
constexpr char kFontTypeShadowColor[] = "FontTypeShadowColor";
constexpr char kDefaultShadowColor[] = "clSilver";

// Text drawn into a layer by DrawText.
constexpr int32_t kLayerTextSize = 16;
// A cleared layer's picture.
constexpr int kClearedSide = 10;

// Each entry holds a head block name with the window's default position relative to the main
// window and its default image size; entry i serves window i.
struct WindowHead {
    const char* head;
    int32_t x, y, width, height;
};
constexpr std::array<WindowHead, kWindowCount> kWindowHeads{{
    {hk::kZorbel, 0, 0, hk::kImageWidthDefault, hk::kImageHeightDefault},
    {hk::kMessageWindow, 60, 350, 520, 110},
    {hk::kSelectWindow, 80, 220, 400, 110},
    {hk::kUserWindow1, 0, 0, 100, 100},
    {hk::kUserWindow2, 0, 0, 100, 100},
    {hk::kUserWindow3, 0, 0, 100, 100},
}};

// The keys of one head block; without a document every key reads as its default.
class HeadReader {
public:
    // A null file makes every read return its default.
    HeadReader(core::TZorbelFile* file, std::string head) : file_(file), head_(std::move(head)) {}
    std::string String(const std::string& key, const std::string& def) const {
        return file_ ? file_->ReadString(head_, key, def) : def;
    }
    int32_t Integer(const std::string& key, int32_t def) const { return file_ ? file_->ReadInteger(head_, key, def) : def; }
    // Any nonzero integer counts as set, and a missing key reads as 0.
    bool Flag(const std::string& key) const { return Integer(key, 0) != 0; }

private:
    core::TZorbelFile* file_;
    std::string head_;
};

// The document decides how large the window's pictures are, so a size no picture can take
// falls back to the window's default before anything is allocated.
void BoundedWindowSize(int32_t& width, int32_t& height, int32_t defaultWidth, int32_t defaultHeight) {
    // Each side outside 1 to kMaxPictureSide is replaced on its own, so width 0 and height 300
    // with defaults of 520 by 110 become 520 by 300; only when the pair is still not sane are both
    // reset.
    if (width <= 0 || width > plat::kMaxPictureSide) width = defaultWidth;
    if (height <= 0 || height > plat::kMaxPictureSide) height = defaultHeight;
    if (!plat::IsSanePictureSize(width, height)) {
        width = defaultWidth;
        height = defaultHeight;
    }
}

plat::TColor ShadowColorFrom(const std::string& text) {
    // Text that TryStringToColor cannot read gives clSilver.
    plat::TColor color = plat::clSilver;
    return plat::TryStringToColor(text, color) ? color : plat::clSilver;
}

void ShowLayerNotFound(const std::string& name) {
    // Shown for every failed layer lookup, so a wrong name in the work is visible at once.
    plat::Dialogs().ShowMessage("debug - error:\n layername not found:" + name);
}

}  // namespace

TScreenControl::TScreenControl() = default;

TScreenControl::~TScreenControl() = default;

// ---------------------------------------------------------------- building

void TScreenControl::InitWindows() {
    // The font a window falls back to is the player's font setting as it stands now, before
    // the settings file is read, also for the windows built later.
    fallbackFont_ = FallbackFontName();
    // Every window is reset, and all but window 0 are marked pending, so their Screen stays null
    // until BuildWindow runs.
    for (size_t i = 0; i < Windows.size(); ++i) {
        Windows[i] = TZorbelWindow{};
        pending_[i] = i != 0;
    }
    // Only window 0 is needed for the first frame, and not even its font: windows 1 to 5 are
    // built, and window 0's font checked, when first asked for.
    const WindowHead& main = kWindowHeads[0];
    InitWindow(Windows[0], main.head, main.x, main.y, main.width, main.height);
    mainFontPending_ = true;
    // At this point only window 0 has a Screen, so only it gets its layers.
    InitLayers();
}

void TScreenControl::BuildWindow(size_t index) {
    // The flag is cleared first, so a GetWindow or ScreenOf reached during the build does not
    // start it again.
    pending_[index] = false;
    const WindowHead& w = kWindowHeads[index];
    InitWindow(Windows[index], w.head, w.x, w.y, w.width, w.height);
    // Unlike window 0, a window built here has its font checked at once.
    CheckFontName(Windows[index]);
    AddStandardLayers(index);
}

void TScreenControl::InitWindow(TZorbelWindow& window, const std::string& head, int32_t defaultX, int32_t defaultY,
                                int32_t defaultWidth, int32_t defaultHeight) {
    const HeadReader keys(AccessControl ? AccessControl->ZorbelFile.get() : nullptr, head);
    // The size is read and bounded before the TVekScreen is made at that size.
    window.ImageWidth = keys.Integer(hk::kImageWidth, defaultWidth);
    window.ImageHeight = keys.Integer(hk::kImageHeight, defaultHeight);
    BoundedWindowSize(window.ImageWidth, window.ImageHeight, defaultWidth, defaultHeight);
    window.Screen = std::make_unique<TVekScreen>(window.ImageWidth, window.ImageHeight);
    window.RelativeToMainX = keys.Integer(kRelativeToMainX, defaultX);
    window.RelativeToMainY = keys.Integer(kRelativeToMainY, defaultY);
    // The style starts empty and gains bold or italic only when the matching key is set; the font
    // name is checked later by CheckFontName.
    window.FontName = keys.String(hk::kFontName, DefaultFontName());
    window.FontStyle = 0;
    if (keys.Flag(kFontTypeBold)) window.FontStyle |= plat::fsBold;
    if (keys.Flag(kFontTypeItalic)) window.FontStyle |= plat::fsItalic;
    window.FontTypeShadow = keys.Flag(kFontTypeShadow);
    window.ShadowColor = ShadowColorFrom(keys.String(kFontTypeShadowColor, kDefaultShadowColor));
}

std::pair<int32_t, int32_t> TScreenControl::ImageSizeOf(int32_t index) const {
    // The index is clamped, so -1 reads window 0's head and 9 reads window 5's; nothing is built.
    const WindowHead& w = kWindowHeads[static_cast<size_t>(std::clamp(index, 0, kWindowCount - 1))];
    const HeadReader keys(AccessControl ? AccessControl->ZorbelFile.get() : nullptr, w.head);
    int32_t width = keys.Integer(hk::kImageWidth, w.width);
    int32_t height = keys.Integer(hk::kImageHeight, w.height);
    BoundedWindowSize(width, height, w.width, w.height);
    return {width, height};
}

void TScreenControl::CheckFontName(TZorbelWindow& window) const {
    // An uninstalled font gives way to fallbackFont_, the name taken when InitWindows ran.
    if (!IsInstalledFont(window.FontName)) window.FontName = fallbackFont_;
}

void TScreenControl::InitLayers() {
    for (size_t i = 0; i < Windows.size(); ++i)
        if (Windows[i].Screen) AddStandardLayers(i);
}

void TScreenControl::AddStandardLayers(size_t index) {
    TVekScreen* screen = Windows[index].Screen.get();
    // Resetting Base->Above drops every layer above the base, so the chain is rebuilt from the
    // base up.
    screen->Base->Above.reset();
    TVekLayer* layer = screen->InsertLayer(screen->Base.get());
    layer->Name = BackgroundLayerName();
    // Windows other than 0 get only the background layer.
    if (index != 0) return;
    // The document's layers stand between the background and the message layer; its layer 0
    // is the background itself.
    if (AccessControl && AccessControl->Layers) {
        const core::TLayerCtrl& definitions = *AccessControl->Layers;
        // The definition count is clamped to 0 to kMaxLayers, and definitions 1 to count - 1 are
        // stacked in order; a Count of 3 gives base, background, two layers, then the message
        // layer.
        const int32_t count = std::clamp(definitions.Count, 0, core::kMaxLayers);
        for (int32_t n = 1; n < count; ++n) {
            layer = screen->InsertLayer(layer);
            layer->Name = definitions.GetItem(n).Name;
        }
    }
    layer = screen->InsertLayer(layer);
    layer->Name = MessageLayerName();
}

void TScreenControl::SetCanvas(TScreenCanvas* canvas, int32_t index) {
    // An out-of-range index does nothing; a pending window is built first.
    if (TVekScreen* screen = ScreenOf(index)) screen->Canvas = canvas;
}

TZorbelWindow* TScreenControl::GetWindow(int32_t index) {
    // An out-of-range index gives null; a pending window is built, and window 0's font is checked
    // once, on its first call.
    if (index < 0 || index >= kWindowCount) return nullptr;
    const auto i = static_cast<size_t>(index);
    if (pending_[i]) BuildWindow(i);
    if (i == 0 && mainFontPending_) {
        mainFontPending_ = false;
        CheckFontName(Windows[0]);
    }
    return &Windows[i];
}

TVekScreen* TScreenControl::ScreenOf(int32_t index) {
    if (index < 0 || index >= kWindowCount) return nullptr;
    const auto i = static_cast<size_t>(index);
    if (pending_[i]) BuildWindow(i);
    return Windows[i].Screen.get();
}

const TVekScreen* TScreenControl::ScreenOf(int32_t index) const {
    // The const form never builds, so a pending window reads as a null screen.
    if (index < 0 || index >= kWindowCount) return nullptr;
    return Windows[static_cast<size_t>(index)].Screen.get();
}

bool TScreenControl::IsInstalledFont(const std::string& name) const {
    const QString family = QString::fromStdString(plat::FontFamilyFor(name));
    // The name is mapped to a family and compared without regard to case; an empty mapping counts
    // as not installed.
    return !family.isEmpty() && QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

std::string TScreenControl::FallbackFontName() const {
    // Gives the player's font setting when AccessControl is set, else the default name.
    return AccessControl ? AccessControl->FontName : DefaultFontName();
}

// ---------------------------------------------------------------- layers by name

TVekLayer* TScreenControl::FindLayer(int32_t index, const std::string& name) {
    const TVekScreen* screen = ScreenOf(index);
    if (!screen) return nullptr;
    // The search starts above the base, so the base layer cannot be found by name; the lowest
    // match wins.
    for (TVekLayer* layer = screen->Base->Above.get(); layer; layer = layer->Above.get())
        if (layer->Name == name) return layer;
    ShowLayerNotFound(name);
    return nullptr;
}

bool TScreenControl::LoadLayerImage(int32_t index, const std::string& name, const std::string& fileName, bool colorKey,
                                    bool translucent) {
    TVekLayer* layer = FindLayer(index, name);
    if (!layer) return false;
    layer->FileName = fileName;
    return LoadImageFile(*layer->Image, fileName, colorKey, translucent);
}

bool TScreenControl::LoadImageFile(core::TVekGraphic& picture, const std::string& fileName, bool colorKey,
                                   bool translucent) {
    if (AccessControl && AccessControl->LoadImage(fileName, picture)) {
        // PNG files keep their own transparency; only other formats get the colour key and
        // translucency applied.
        if (!plat::SameText(plat::ExtractFileExt(fileName), ".png")) {
            if (colorKey) picture.MakeColorKeyTransparent();
            if (translucent) picture.MakeTranslucent();
        }
        return true;
    }
    const int answer = plat::Dialogs().MessageDlg(
        plat::J("画像ファイル「") + fileName +
            plat::J("」の読み込みに失敗しました\nこのファイルが存在しないか、このファイルを読み込むためのSusieプラグインが必要です。"),
        plat::MsgKind::Error, plat::mbAbortIgnore, plat::mbIgnore);  // a warning: Return plays on
    // Abort ends the player; Ignore returns false and play goes on.
    if (answer == plat::mrAbort) plat::Terminate();
    return false;
}

bool TScreenControl::ClearLayerImage(int32_t index, const std::string& name) {
    TVekLayer* layer = FindLayer(index, name);
    if (!layer) return false;
    layer->FileName.clear();
    // The file name is dropped and the picture set to a kClearedSide square.
    return layer->Image->SetSize(kClearedSide, kClearedSide);
}

bool TScreenControl::ResizeLayerImage(int32_t index, const std::string& name, int32_t /*left*/, int32_t /*top*/,
                                      int32_t width, int32_t height) {
    // The left and top arguments are not used; only the picture size changes.
    TVekLayer* layer = FindLayer(index, name);
    if (!layer) return false;
    layer->FileName.clear();
    return layer->Image->SetSize(width, height);
}

int32_t TScreenControl::DrawText(int32_t index, const std::string& name, const std::string& text) {
    TVekLayer* layer = FindLayer(index, name);
    return layer ? DrawTextToLayer(text, *layer) : 0;
}

int32_t TScreenControl::DrawTextToLayer(const std::string& text, TVekLayer& layer) {
    // The font and the fallback layer size come from window 0, which is built first if still
    // pending.
    const TZorbelWindow& main = *GetWindow(0);
    layer.FileName.clear();
    // A layer without a positive size takes window 0's image size.
    if (layer.Width <= 0) layer.Width = main.ImageWidth;
    if (layer.Height <= 0) layer.Height = main.ImageHeight;
    core::TVekGraphic& picture = *layer.Image;
    // A size the picture cannot take leaves it as it was; the text is then laid out in that.
    if (picture.GetWidth() != layer.Width || picture.GetHeight() != layer.Height) picture.SetSize(layer.Width, layer.Height);
    plat::TFont& font = *picture.Font;
    font.Name = main.FontName;
    font.Size = kLayerTextSize;
    font.Color = plat::clBlack;
    font.Style = main.FontStyle;
    picture.Text = text;
    // Checked after the resize, since SetSize may have refused the new size.
    if (picture.GetWidth() == 0 || picture.GetHeight() == 0) {
        // Nothing fits into a picture without pixels: no lines, and a reveal that ends at once.
        picture.ResetSteps();
        return 0;
    }
    // The result is RenderTextInPlace's, which DrawText passes on to its caller.
    return picture.RenderTextInPlace();
}

bool TScreenControl::SetLayerVisible(int32_t index, const std::string& name, bool visible) {
    TVekLayer* layer = FindLayer(index, name);
    if (!layer) return false;
    layer->Visible = visible;
    return true;
}

bool TScreenControl::SetLayerPos(int32_t index, const std::string& name, int32_t left, int32_t top) {
    TVekLayer* layer = FindLayer(index, name);
    if (!layer) return false;
    layer->Left = left;
    layer->Top = top;
    return true;
}

bool TScreenControl::SetLayerSize(int32_t index, const std::string& name, int32_t width, int32_t height) {
    TVekLayer* layer = FindLayer(index, name);
    if (!layer) return false;
    layer->Width = width;
    layer->Height = height;
    return true;
}

bool TScreenControl::SetLayerViewPos(int32_t index, const std::string& name, int32_t x, int32_t y) {
    TVekLayer* layer = FindLayer(index, name);
    if (!layer) return false;
    // Negative view positions are clamped to 0.
    layer->ViewLeft = std::max(x, 0);
    layer->ViewTop = std::max(y, 0);
    return true;
}

bool TScreenControl::IsLayerVisible(int32_t index, const std::string& name) {
    const TVekLayer* layer = FindLayer(index, name);
    // An unknown name reads as not visible, after the debug message.
    return layer && layer->Visible;
}

bool TScreenControl::GetLayerArea(int32_t index, const std::string& name, int32_t& left, int32_t& top, int32_t& width,
                                  int32_t& height) {
    const TVekLayer* layer = FindLayer(index, name);
    if (!layer) return false;
    left = layer->Left;
    top = layer->Top;
    width = layer->Width;
    height = layer->Height;
    return true;
}

// ---------------------------------------------------------------- the whole window

void TScreenControl::Compose(int32_t index) {
    if (TVekScreen* screen = ScreenOf(index)) screen->Compose();
}

void TScreenControl::Refresh(int32_t index) {
    if (TVekScreen* screen = ScreenOf(index)) {
        // Refresh redraws the overlays over the composed picture and presents it; a change to the
        // layers themselves needs Compose first.
        screen->ComposeOverlays();
        screen->Present();
    }
}

void TScreenControl::Present(int32_t index) {
    if (TVekScreen* screen = ScreenOf(index)) screen->Present();
}

void TScreenControl::RunEffect(int32_t index, int type, int x, int y, int w, int h) {
    if (TVekScreen* screen = ScreenOf(index)) screen->RunEffect(type, x, y, w, h);
}

void TScreenControl::MergeIntoBase(int32_t index) {
    TVekScreen* screen = ScreenOf(index);
    // Without a layer above the base nothing happens; otherwise that lowest layer, the background
    // after AddStandardLayers, is drawn into the base's picture.
    if (!screen || !screen->Base->Above) return;
    screen->Base->Above->DrawTo(*screen->Base->Image);
}

// ---------------------------------------------------------------- overlay items

bool TScreenControl::AddDynamicLayer(int32_t index, std::unique_ptr<TDynamicLayerList> item) {
    TVekScreen* screen = ScreenOf(index);
    if (!screen || !item) return false;
    // The screen's overlay list takes ownership; on a null item or a missing screen, false is
    // returned and the item is destroyed with its unique_ptr.
    screen->Overlays->Add(std::move(item));
    return true;
}

bool TScreenControl::ClearDynamicLayers(int32_t index, int32_t id) {
    TVekScreen* screen = ScreenOf(index);
    // The result is ClearByAttrID's for that id, or false when the window has no screen.
    return screen && screen->Overlays->ClearByAttrID(id);
}

TDynamicLayer* TScreenControl::GetDynamicLayer(int32_t index) {
    TVekScreen* screen = ScreenOf(index);
    return screen ? screen->Overlays.get() : nullptr;
}

bool TScreenControl::StepAnimation(bool redraw) {
    TVekScreen* screen = ScreenOf(0);
    // Only window 0's overlays animate here, and the window is refreshed only when a step was made
    // and redraw is set.
    if (!screen || !screen->Overlays->StepAnimation()) return false;
    if (redraw) Refresh(0);
    return true;
}

bool TScreenControl::StepTimerAnimation(bool redraw, int32_t seconds) {
    TVekScreen* screen = ScreenOf(0);
    // seconds is passed to the overlay list; as with StepAnimation, only a step that was made
    // leads to a refresh.
    if (!screen || !screen->Overlays->StepTimerAnimation(seconds)) return false;
    if (redraw) Refresh(0);
    return true;
}

void TScreenControl::RefreshChanges(int32_t index) {
    // Only the overlay changes the screen has recorded are redrawn.
    if (TVekScreen* screen = ScreenOf(index)) screen->RefreshOverlayChanges();
}

}  // namespace player
