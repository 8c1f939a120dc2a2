// The overlay items of one window: pictures, texts and areas that lie above the window's
// layers. The container holds the chain from the newest item (First) to the oldest; items are
// drawn oldest first, so a newer item lies on top, and hit from the newest down.
#ifndef PLAYER_DYNA_LAY_H
#define PLAYER_DYNA_LAY_H

#include <cstdint>
#include <memory>
#include <string>

#include "core/vek_grf.h"
#include "player/Dyna_lst.h"

namespace player {

class TDynamicLayer {
public:
    TDynamicLayer();
    ~TDynamicLayer();
    TDynamicLayer(const TDynamicLayer&) = delete;
    TDynamicLayer& operator=(const TDynamicLayer&) = delete;

    std::unique_ptr<TDynamicLayerList> First;  // the newest item; Next leads to older ones
    TDynamicLayerList* GetFirst() const { return First.get(); }
    // The oldest item (follow Prev to newer ones); none when empty.
    TDynamicLayerList* GetLast() const;
    int32_t Count() const;
    // The item becomes the newest.
    void Add(std::unique_ptr<TDynamicLayerList> item);
    // Frees every item with that id; true when any was removed.
    bool ClearByAttrID(int32_t id);
    void Clear();

    // Every item, oldest first.
    void DrawTo(core::TVekGraphic& target);
    bool StepAnimation();
    bool StepTimerAnimation(int32_t seconds);
    // Hit test and focus from the newest item down (click flag: items can be clicked).
    bool UpdateHover(int32_t x, int32_t y, bool click);
    // The Cursor flag of the newest focused item; false when none is focused.
    bool HasFocus() const;
    // The newest focused item's click target; with AutoClear every item of its id goes; then
    // every focus is dropped. False when none is focused.
    bool TakeClick(std::string& bookName, std::string& pageName, uint8_t& pageChange);
    // Every focused item back to idle; true when any was focused.
    bool ResetFocus();
    // Moves the focus to the next (step > 0) or previous (step < 0) item that may take it now,
    // in reading order (top to bottom, then left to right); from none focused, the first or
    // the last. True when the focus moved.
    bool MoveFocus(int step, bool click);

    // What the changes since the last drawing touched (window pixels; may reach beyond the
    // window), for redrawing only that part.
    const TDLArea& Damage() const { return damage_; }
    // Redraws only the damaged part of target from the layer composite below it: the part is
    // copied back from composite, then every item that reaches into it is drawn there, clipped
    // to it; the result is the picture a whole drawing gives. Both pictures are the same size;
    // with an alpha plane in either, everything is redrawn. also is a part of composite that
    // changed besides (window pixels), redrawn with the rest. Gives the part redrawn (empty:
    // nothing).
    TDLArea DrawChangesTo(core::TVekGraphic& target, const core::TVekGraphic& composite,
                          const TDLArea& also = TDLArea{});

private:
    void Touch(const TDynamicLayerList& item);
    void ForgetDamage();

    TDLArea damage_;
};

}  // namespace player

#endif
