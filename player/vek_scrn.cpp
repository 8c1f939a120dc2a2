#include "player/vek_scrn.h"

#include <algorithm>
#include <utility>

#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/services.h"
#include "player/Effects.h"

namespace player {

namespace {

std::unique_ptr<core::TVekGraphic> WhitePicture(int32_t width, int32_t height) {
    auto picture = std::make_unique<core::TVekGraphic>();
    if (!picture->SetSize(width, height))
        throw plat::EOutOfMemory(plat::J("画面の大きさ ") + plat::IntToStr(width) + " x " + plat::IntToStr(height) +
                                 plat::J(" の画像を作れません"));
    return picture;
}

// An effect's frames go to the window's canvas; its waits run the event loop through the
// clock, so the program stays responsive and a test's fake clock drives it.
class ScreenEffectHost : public TEffectHost {
public:
    explicit ScreenEffectHost(TScreenCanvas& canvas) : canvas_(canvas) {}
    uint32_t Ticks() override { return plat::GetTickCount(); }
    void WaitUntil(uint32_t deadline) override { plat::WaitUntil(deadline); }
    void ShowFrame(const core::TVekGraphic& frame) override { canvas_.DrawPicture(frame); }
    bool Terminated() override { return plat::Terminated(); }
    uint32_t Random() override { return plat::CurrentRandom().Next(); }

private:
    TScreenCanvas& canvas_;
};

// Present stays blocked exactly while the effect runs, also when it ends by an exception.
class EffectRunningScope {
public:
    explicit EffectRunningScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~EffectRunningScope() { flag_ = false; }
    EffectRunningScope(const EffectRunningScope&) = delete;
    EffectRunningScope& operator=(const EffectRunningScope&) = delete;

private:
    bool& flag_;
};

QRect ToRect(const TDLArea& area) {
    return area.Empty() ? QRect() : QRect(QPoint(area.Left, area.Top), QPoint(area.Right - 1, area.Bottom - 1));
}

TDLArea ToArea(const QRect& rect) {
    if (rect.isEmpty()) return TDLArea{};
    return TDLArea{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

}  // namespace

TVekScreen::TVekScreen(int32_t width, int32_t height)
    : Final(WhitePicture(width, height)),
      Composite(WhitePicture(width, height)),
      Base(std::make_unique<TVekLayer>()),
      Overlays(std::make_unique<TDynamicLayer>()),
      Width(width),
      Height(height) {
    Base->Image = WhitePicture(width, height);
    Base->Width = width;
    Base->Height = height;
    Base->Visible = true;
}

TVekScreen::~TVekScreen() = default;

TVekLayer* TVekScreen::InsertLayer(TVekLayer* layer) {
    if (!layer) return nullptr;
    auto added = std::make_unique<TVekLayer>();
    added->Below = layer;
    added->Above = std::move(layer->Above);
    if (added->Above) added->Above->Below = added.get();
    layer->Above = std::move(added);
    return layer->Above.get();
}

TVekLayer* TVekScreen::GetLayer(int32_t index) const {
    if (index < 0) return nullptr;
    TVekLayer* layer = Base.get();
    for (int32_t i = 0; layer && i < index; ++i) layer = layer->Above.get();
    return layer;
}

int32_t TVekScreen::GetLayerCount() const {
    int32_t count = 0;
    for (const TVekLayer* layer = Base.get(); layer; layer = layer->Above.get()) ++count;
    return count;
}

TVekLayer* TVekScreen::GetTopLayer() const {
    TVekLayer* layer = Base.get();
    while (layer->Above) layer = layer->Above.get();
    return layer;
}

namespace {

// True when drawing the layer leaves nothing of what lies under it: a visible opaque picture
// at the top left that fills the whole target (a width or height of 0 or 1 reaches to the
// target's edge).
bool HidesAllBelow(const TVekLayer& layer, const core::TVekGraphic& target) {
    const core::TVekGraphic& picture = *layer.Image;
    const int width = target.GetWidth(), height = target.GetHeight();
    return layer.Visible && picture.AlphaMode == core::amNone && layer.Left == 0 && layer.Top == 0 &&
           layer.ViewLeft == 0 && layer.ViewTop == 0 && (layer.Width <= 1 || layer.Width >= width) &&
           (layer.Height <= 1 || layer.Height >= height) && picture.GetWidth() >= width &&
           picture.GetHeight() >= height;
}

}  // namespace

void TVekScreen::Compose() {
    // Not cleared first: the base layer is opaque, visible and as large as the screen. The
    // layers under one that hides them all would be drawn over whole, so drawing starts there.
    const TVekLayer* first = GetTopLayer();
    while (first->Below && !HidesAllBelow(*first, *Composite)) first = first->Below;
    for (const TVekLayer* layer = first; layer; layer = layer->Above.get())
        if (layer->Visible) layer->DrawTo(*Composite);
    ComposeOverlays();
}

void TVekScreen::ComposeOverlays() {
    Final->CopyFrom(*Composite);
    Overlays->DrawTo(*Final);
    stale_ = QRect();
    unshown_ = Bounds();
}

void TVekScreen::ComposeOverlays(const QRect& area) {
    const bool plain = Final->AlphaMode == core::amNone && Composite->AlphaMode == core::amNone &&
                       Final->GetWidth() == Width && Final->GetHeight() == Height &&
                       Composite->GetWidth() == Width && Composite->GetHeight() == Height;
    if (!plain) {
        ComposeOverlays();
        return;
    }
    // Both pictures have the screen's size and no alpha plane: the items redraw, together with
    // what their own changes touched (added, removed, animated, focused), the part given and
    // what was drawn straight into the composite.
    const TDLArea changed = ToArea((stale_ | area) & Bounds());
    stale_ = QRect();
    unshown_ |= ToRect(Overlays->DrawChangesTo(*Final, *Composite, changed));
}

void TVekScreen::RefreshOverlayChanges() {
    ComposeOverlays(QRect());
    PresentChanges();
}

void TVekScreen::Present() {
    if (!Canvas || EffectRunning) return;
    Canvas->DrawPicture(*Final);
    unshown_ = QRect();
}

void TVekScreen::PresentChanges() {
    if (!Canvas || EffectRunning || unshown_.isEmpty()) return;
    if (unshown_ == Bounds()) {
        Present();
        return;
    }
    Canvas->DrawPictureArea(*Final, ToArea(unshown_));
    unshown_ = QRect();
}

void TVekScreen::BlitToLayerImage(const core::TVekGraphic& picture, int dx, int dy, int w, int h, int sx, int sy) {
    picture.Blit(*Composite, dx, dy, w, h, sx, sy);
    // What the blit may have touched: a width or height of 0 or 1 runs to the edge.
    const int64_t left = std::max(dx, 0), top = std::max(dy, 0);
    const int64_t right = w > 1 ? std::min<int64_t>(int64_t{dx} + w, Width) : Width;
    const int64_t bottom = h > 1 ? std::min<int64_t>(int64_t{dy} + h, Height) : Height;
    if (right > left && bottom > top) stale_ |= QRect(int(left), int(top), int(right - left), int(bottom - top));
}

void TVekScreen::RunEffect(int type, int x, int y, int w, int h) {
    if (!Canvas) return;
    if (w <= 0) w = Final->GetWidth();
    if (h <= 0) h = Final->GetHeight();
    core::TVekGraphic before;
    before.CopyFrom(*Final);
    Compose();
    plat::ProcessMessages();
    const EffectRunningScope running(EffectRunning);
    if (const TEffectRoutine routine = EffectRoutine(type)) {
        ScreenEffectHost host(*Canvas);
        routine(host, before, *Final, x, y, w, h);
    }
}

}  // namespace player
