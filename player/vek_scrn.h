// One window of the player: a chain of layers composed bottom to top, the window's overlay
// items on top of that, and the canvas the result is shown on.
#ifndef PLAYER_VEK_SCRN_H
#define PLAYER_VEK_SCRN_H

#include <QImage>
#include <QRect>
#include <cstdint>
#include <memory>

#include "core/vek_grf.h"
#include "player/Dyna_lay.h"
#include "player/vek_lay.h"

namespace player {

// Where a window's picture is shown. The main window implements it; tests record frames.
struct TScreenCanvas {
    virtual ~TScreenCanvas() = default;
    virtual void DrawPicture(const core::TVekGraphic& picture) = 0;
    // Only the area given (inside the picture) changed since the last picture shown; by
    // default the whole is shown.
    virtual void DrawPictureArea(const core::TVekGraphic& picture, const TDLArea& /*area*/) { DrawPicture(picture); }
};

class TVekScreen {
public:
    // The base layer covers the whole screen, visible and white; both composites are white.
    // A size the pictures cannot take raises plat::EOutOfMemory (callers bound sizes first).
    TVekScreen(int32_t width, int32_t height);
    ~TVekScreen();
    TVekScreen(const TVekScreen&) = delete;
    TVekScreen& operator=(const TVekScreen&) = delete;

    TScreenCanvas* Canvas = nullptr;              // not owned
    std::unique_ptr<core::TVekGraphic> Final;      // the layers plus the overlay items
    std::unique_ptr<core::TVekGraphic> Composite;  // the layers only
    std::unique_ptr<TVekLayer> Base;               // the bottom of the chain, which it owns
    std::unique_ptr<TDynamicLayer> Overlays;
    bool EffectRunning = false;
    int32_t Width = 0;
    int32_t Height = 0;

    // A new hidden layer directly above the given one; none for no layer.
    TVekLayer* InsertLayer(TVekLayer* layer);
    // Counting the base as 0; none below 0 or beyond the top.
    TVekLayer* GetLayer(int32_t index) const;
    int32_t GetLayerCount() const;
    TVekLayer* GetTopLayer() const;

    void Compose();
    void ComposeOverlays();
    // Final again only where the area lies, where something was drawn straight into the layer
    // composite since, and where the overlay items changed; items reaching in are drawn there,
    // clipped to it. The same picture as ComposeOverlays.
    void ComposeOverlays(const QRect& area);
    // ComposeOverlays of what changed, then PresentChanges: the picture Refresh shows, for a
    // fraction of the work.
    void RefreshOverlayChanges();
    // Shows Final, unless there is no canvas or an effect is showing its own frames.
    void Present();
    // Shows only what changed in Final since it was last shown (nothing when nothing did).
    void PresentChanges();
    // Draws straight into the layer composite (the message display's characters).
    void BlitToLayerImage(const core::TVekGraphic& picture, int dx, int dy, int w, int h, int sx, int sy);
    // A transition from what the window shows to its newly composed state; types 0 to 7.
    // The caller presents afterwards.
    void RunEffect(int type, int x, int y, int w, int h);

private:
    QRect Bounds() const { return QRect(0, 0, Width, Height); }
    // Composite changed here and Final does not show it yet.
    QRect stale_;
    // Final changed here and the canvas has not been given it yet.
    QRect unshown_;
};

}  // namespace player

#endif
