#include "player/Dyna_lst.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/cp932.h"

namespace player {

namespace {

// The focused look of a text item: a translucent blue band (0xFF0000 is blue).
constexpr plat::TColor kBandColor = 0xFF0000;

// A source offset of frame or row index × frame size, kept where the blit's own arithmetic
// cannot overflow; an offset beyond the picture draws nothing either way.
int ClampOffset(int64_t offset) { return static_cast<int>(std::clamp<int64_t>(offset, INT_MIN / 4, INT_MAX / 4)); }
int SourceOffset(int32_t size, int32_t index) { return ClampOffset(int64_t{size} * index); }

}  // namespace

TDLProperty_Text::TDLProperty_Text() : FontName(plat::J("ＭＳ ゴシック")) {}

TDynamicLayerList::TDynamicLayerList() { Clear(); }

TDynamicLayerList::~TDynamicLayerList() {
    // Each item owns the next older one: unhook them one by one so a long chain does not recurse.
    std::unique_ptr<TDynamicLayerList> rest = std::move(Next);
    while (rest) rest = std::move(rest->Next);
}

void TDynamicLayerList::Clear() { Property = TDLProperty{}; }

void TDynamicLayerList::Append(std::unique_ptr<TDynamicLayerList> older) {
    Next = std::move(older);
    if (Next) Next->Prev = this;
}

std::unique_ptr<TDynamicLayerList> TDynamicLayerList::Unlink(std::unique_ptr<TDynamicLayerList>& link) {
    std::unique_ptr<TDynamicLayerList> item = std::move(link);
    if (!item) return item;
    link = std::move(item->Next);
    if (link) link->Prev = item->Prev;
    item->Prev = nullptr;
    return item;
}

bool TDynamicLayerList::SetImage(const core::TVekGraphic* picture) {
    Picture.reset();
    Property.Dirty = true;
    TDLProperty_Image& image = Property.Image;
    if (!image.FileName.empty()) {
        auto copy = std::make_unique<core::TVekGraphic>();
        if (picture) copy->CopyFrom(*picture);
        const int width = copy->GetWidth(), height = copy->GetHeight();
        if (!picture || width != picture->GetWidth() || height != picture->GetHeight() || width == 0 || height == 0) {
            // Nothing to show: no name either, so a save does not promise a picture.
            image.FileName.clear();
            image.AnimeCount = image.DivideCount = 1;
            return false;
        }
        // More frames than the picture has columns (or rows) would make frames of no size,
        // which draw the whole rest of the picture: the picture is then one frame.
        if (image.AnimeCount < 1 || image.AnimeCount > width) image.AnimeCount = 1;
        if (image.DivideCount < 1 || image.DivideCount > height) image.DivideCount = 1;
        Picture = std::move(copy);
        Property.Width = width / image.AnimeCount;
        Property.Height = height / image.DivideCount;
        return true;
    }
    if (!Property.Text.Text.empty()) return MakeTextPicture();
    image.AnimeCount = image.DivideCount = 1;
    return true;
}

bool TDynamicLayerList::MakeTextPicture() {
    const int width = Property.Width;
    if (width < 1 || width > plat::kMaxPictureSide) return false;
    core::TVekGraphic text;
    plat::TFont& font = *text.Font;
    font.Size = Property.Text.FontSize;
    font.Color = Property.Text.FontColor;
    font.Name = Property.Text.FontName;
    font.Charset = plat::DEFAULT_CHARSET;
    font.Style = Property.Text.FontStyle;
    text.Text = Property.Text.Text;
    const int height = text.RenderTextFit(width, 0);
    if (height < 1 || text.GetWidth() != width || text.GetHeight() != height) return false;
    // The text plain above, on the band below; the glyph mask makes the glyphs opaque in both.
    auto band = std::make_unique<core::TVekGraphic>();
    if (!band->SetSize(width, 2 * height)) return false;
    band->MakeTransparent();
    band->FillRect(0, height, width, height, kBandColor);
    band->MakeTranslucent();
    text.Blit(*band, 0, 0, width, height, 0, 0);
    text.Blit(*band, 0, height, width, height, 0, 0);
    Picture = std::move(band);
    TDLProperty_Image& image = Property.Image;
    Property.Height = height;
    image.AnimeCount = 1;
    image.DivideCount = 2;
    image.IndexDisable = 0;
    image.IndexEnable = 0;
    image.IndexActive = 1;
    image.IndexClick = 1;
    return true;
}

void TDynamicLayerList::CellOrigin(int& sx, int& sy) {
    TDLProperty_Image& image = Property.Image;
    const int32_t frames = std::max(image.AnimeCount, 1), rows = std::max(image.DivideCount, 1);
    if (Property.AnimeIndex >= frames || Property.AnimeIndex < 0) Property.AnimeIndex = 0;
    switch (Property.Status) {
        case dsDisabled: Property.FocusIndex = image.IndexDisable; break;
        case dsFocused: Property.FocusIndex = image.IndexActive; break;
        default: Property.FocusIndex = image.IndexEnable; break;
    }
    sx = SourceOffset(Picture->GetWidth() / frames, Property.AnimeIndex);
    sy = SourceOffset(Picture->GetHeight() / rows, Property.FocusIndex);
}

void TDynamicLayerList::DrawTo(core::TVekGraphic& target) {
    Property.Dirty = false;
    if (!Picture) return;
    int sx = 0, sy = 0;
    CellOrigin(sx, sy);
    Picture->Blit(target, Property.Left, Property.Top, Property.Width, Property.Height, sx, sy);
}

namespace {

// A blit of exactly w x h pixels at dx, dy (both 0 or more). A blit of width or height 1
// would run to the target's edge, so that one goes through a picture of exactly its size.
void BlitExactly(const core::TVekGraphic& source, core::TVekGraphic& target, int dx, int dy, int w, int h, int sx,
                 int sy) {
    if (w >= 2 && h >= 2) {
        source.Blit(target, dx, dy, w, h, sx, sy);
        return;
    }
    core::TVekGraphic cell;
    if (!cell.SetSize(w, h)) return;
    target.Blit(cell, 0, 0, w, h, dx, dy);
    source.Blit(cell, 0, 0, w, h, sx, sy);
    cell.Blit(target, dx, dy, w, h, 0, 0);
}

}  // namespace

void TDynamicLayerList::DrawTo(core::TVekGraphic& target, const TDLArea& clip) {
    Property.Dirty = false;
    if (!Picture) return;
    int sx = 0, sy = 0;
    CellOrigin(sx, sy);
    const TDLArea drawn = DrawnArea();
    const int64_t left = std::max(clip.Left, drawn.Left), top = std::max(clip.Top, drawn.Top);
    const int64_t right = std::min(clip.Right, drawn.Right), bottom = std::min(clip.Bottom, drawn.Bottom);
    if (right <= left || bottom <= top) return;
    // The same source pixel for each window pixel as the whole drawing takes.
    BlitExactly(*Picture, target, static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                static_cast<int>(bottom - top), ClampOffset(sx + (left - Property.Left)),
                ClampOffset(sy + (top - Property.Top)));
}

TDLArea TDynamicLayerList::DrawnArea() const {
    if (!Picture) return TDLArea{};
    const TDLProperty& p = Property;
    // The blit's own rule: a right or bottom edge not beyond its left or top edge reaches to
    // the target's edge.
    const int64_t left = std::max<int32_t>(p.Left, 0), top = std::max<int32_t>(p.Top, 0);
    int64_t right = int64_t{p.Left} + p.Width, bottom = int64_t{p.Top} + p.Height;
    if (right - 1 <= left) right = INT32_MAX;
    if (bottom - 1 <= top) bottom = INT32_MAX;
    const auto bounded = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return TDLArea{bounded(left), bounded(top), bounded(right), bounded(bottom)};
}

bool TDynamicLayerList::HitTest(int32_t x, int32_t y) const {
    const TDLProperty& p = Property;
    const bool inside = x >= p.Left && int64_t{x} < int64_t{p.Left} + p.Width && y >= p.Top &&
                        int64_t{y} < int64_t{p.Top} + p.Height;
    if (!inside) return false;
    if (p.ActiveArea == daAll) return true;
    // The opaque test looks at the whole picture from its top left, whatever the frame.
    return p.ActiveArea == daOpaque && Picture &&
           Picture->HitTest(static_cast<int>(int64_t{x} - p.Left), static_cast<int>(int64_t{y} - p.Top));
}

bool TDynamicLayerList::ResetFocus() {
    if (Property.Status != dsFocused) return false;
    Property.Status = dsIdle;
    Property.Dirty = true;
    return true;
}

bool TDynamicLayerList::CanFocus(bool click) const {
    return Property.ActiveArea != daNone && Property.Status == dsIdle && (click || Property.ActiveMode == dmAlways);
}

bool TDynamicLayerList::TakeFocus() {
    if (Property.Status != dsIdle) return false;
    Property.Status = dsFocused;
    if (Property.Image.AnimeType == atOnce && Property.Image.AnimeCount > 1) Property.AnimeIndex = 1;
    Property.Dirty = true;
    return true;
}

bool TDynamicLayerList::StepAnimation() {
    const TDLProperty_Image& image = Property.Image;
    const bool runs = image.AnimeType == atRepeat || (image.AnimeType == atOnce && Property.AnimeIndex > 0);
    if (!runs) return false;
    const int32_t frames = std::max(image.AnimeCount, 1);
    const int32_t next = Property.AnimeIndex >= 0 && Property.AnimeIndex < frames - 1 ? Property.AnimeIndex + 1 : 0;
    if (next == Property.AnimeIndex) return false;
    Property.AnimeIndex = next;
    Property.Dirty = true;
    return true;
}

bool TDynamicLayerList::StepTimerAnimation(int32_t seconds) {
    TDLProperty_Image& image = Property.Image;
    if (image.AnimeType != atTimer) return false;
    if (seconds <= 0) {
        image.AnimeType = atNone;
        Property.AttrID = kAttrTimedOut;
        Property.AnimeIndex = 0;
        Property.Dirty = true;
        return true;
    }
    const int32_t frame = static_cast<int32_t>(std::max<int64_t>(int64_t{image.AnimeCount} - seconds, 0));
    if (frame == Property.AnimeIndex) return false;
    Property.AnimeIndex = frame;
    Property.Dirty = true;
    return true;
}

}  // namespace player
