/*
 * Keeps one window's overlay items in an owned chain from the newest (First) to the oldest, and
 * gathers in damage_ the window area touched by changes since the last drawing. Each change
 * (adding, removing, animating, moving the focus) unions the affected item's drawn area into
 * damage_, and each drawing clears it. DrawTo paints the oldest item first by walking Prev, so
 * newer items end up on top. DrawChangesTo copies only the damaged part back from the composite
 * and repaints the items clipped to it, or redraws everything when either picture has alpha or the
 * sizes differ. Hit testing walks from the newest item down, while MoveFocus orders items by their
 * position.
 */
#include "player/Dyna_lay.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace player {

namespace {

// An empty side is skipped so it cannot pull the union to the origin: {10,10,20,20} with {} gives
// {10,10,20,20}, not {0,0,20,20}.
TDLArea Union(const TDLArea& a, const TDLArea& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return TDLArea{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                   std::max(a.Bottom, b.Bottom)};
}

// The result may have crossed edges when the two do not overlap; callers check Empty.
TDLArea Intersect(const TDLArea& a, const TDLArea& b) {
    return TDLArea{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                   std::min(a.Bottom, b.Bottom)};
}

}  // namespace

TDynamicLayer::TDynamicLayer() = default;

TDynamicLayer::~TDynamicLayer() = default;

TDynamicLayerList* TDynamicLayer::GetLast() const {
    TDynamicLayerList* item = First.get();
    while (item && item->Next) item = item->Next.get();
    return item;
}

int32_t TDynamicLayer::Count() const {
    int32_t count = 0;
    for (const TDynamicLayerList* item = First.get(); item; item = item->Next.get()) ++count;
    return count;
}

void TDynamicLayer::Touch(const TDynamicLayerList& item) { damage_ = Union(damage_, item.DrawnArea()); }

void TDynamicLayer::ForgetDamage() { damage_ = TDLArea{}; }

void TDynamicLayer::Add(std::unique_ptr<TDynamicLayerList> item) {
    if (!item) return;
    item->Prev = nullptr;
    // The old chain hangs after the new item, and Append points the old First's Prev back at it.
    item->Append(std::move(First));
    First = std::move(item);
    First->Property.Dirty = true;
    Touch(*First);
}

bool TDynamicLayer::ClearByAttrID(int32_t id) {
    bool removed = false;
    // link points at the owning pointer itself, so Unlink can splice the chain there; after a
    // removal link already holds the successor and must not advance.
    std::unique_ptr<TDynamicLayerList>* link = &First;
    while (*link) {
        if ((*link)->Property.AttrID == id) {
            // Touched before unlinking, because the returned item is freed at the end of this
            // statement and its area must still be restored from the composite.
            Touch(**link);
            TDynamicLayerList::Unlink(*link);
            removed = true;
        } else {
            link = &(*link)->Next;
        }
    }
    return removed;
}

void TDynamicLayer::Clear() {
    // All areas are touched first; after the reset no item is left to read them from.
    for (const TDynamicLayerList* item = First.get(); item; item = item->Next.get()) Touch(*item);
    First.reset();
}

void TDynamicLayer::DrawTo(core::TVekGraphic& target) {
    for (TDynamicLayerList* item = GetLast(); item; item = item->Prev) item->DrawTo(target);
    ForgetDamage();
}

TDLArea TDynamicLayer::DrawChangesTo(core::TVekGraphic& target, const core::TVekGraphic& composite,
                                     const TDLArea& also) {
    const TDLArea whole{0, 0, target.GetWidth(), target.GetHeight()};
    // The row copy below moves raw 32-bit rows, so it needs no alpha plane and equal sizes.
    const bool plain = composite.AlphaMode == core::amNone && target.AlphaMode == core::amNone &&
                       composite.GetWidth() == whole.Right && composite.GetHeight() == whole.Bottom;
    if (!plain) {
        target.CopyFrom(composite);
        DrawTo(target);
        return whole;
    }
    // The damage may reach beyond the window (DrawnArea can run to INT32_MAX). For example, damage
    // {-5,10,30,40} in a 640×480 window gives {0,10,30,40}.
    const TDLArea area = Intersect(Union(damage_, also), whole);
    // Forgotten even when the area is empty, so stale damage does not accumulate.
    ForgetDamage();
    if (area.Empty()) return TDLArea{};
    // Copied row by row: a blit of width or height 1 would run to the edge.
    for (int y = area.Top; y < area.Bottom; ++y)
        std::copy(composite.Image->Row32(y) + area.Left, composite.Image->Row32(y) + area.Right,
                  target.Image->Row32(y) + area.Left);
    for (TDynamicLayerList* item = GetLast(); item; item = item->Prev) item->DrawTo(target, area);
    return area;
}

bool TDynamicLayer::StepAnimation() {
    bool changed = false;
    for (TDynamicLayerList* item = First.get(); item; item = item->Next.get()) {
        if (item->StepAnimation()) {
            Touch(*item);
            changed = true;
        }
    }
    return changed;
}

bool TDynamicLayer::StepTimerAnimation(int32_t seconds) {
    bool changed = false;
    for (TDynamicLayerList* item = First.get(); item; item = item->Next.get()) {
        if (item->StepTimerAnimation(seconds)) {
            Touch(*item);
            changed = true;
        }
    }
    return changed;
}

bool TDynamicLayer::UpdateHover(int32_t x, int32_t y, bool click) {
    bool changed = false;
    bool hit = false;
    for (TDynamicLayerList* item = First.get(); item; item = item->Next.get()) {
        bool itemChanged = false;
        // Only the first (newest) item hit is considered; every other item loses its focus.
        if (!hit && item->HitTest(x, y)) {
            // The item hit keeps its state when it may not take the focus; the test stops
            // here, and every item below loses its focus.
            hit = true;
            if (item->CanFocus(click)) itemChanged = item->TakeFocus();
        } else {
            itemChanged = item->ResetFocus();
        }
        if (itemChanged) {
            Touch(*item);
            changed = true;
        }
    }
    return changed;
}

bool TDynamicLayer::HasFocus() const {
    for (const TDynamicLayerList* item = First.get(); item; item = item->Next.get())
        if (item->Property.Status == dsFocused) return item->Property.Clickable.Cursor;
    return false;
}

bool TDynamicLayer::TakeClick(std::string& bookName, std::string& pageName, uint8_t& pageChange) {
    const TDynamicLayerList* focused = First.get();
    while (focused && focused->Property.Status != dsFocused) focused = focused->Next.get();
    if (!focused) return false;
    const TDLProperty_Clickable& clickable = focused->Property.Clickable;
    bookName = clickable.BookName;
    pageName = clickable.PageName;
    pageChange = clickable.PageChange;
    // The click fields were copied out first, because this clear may free the focused item itself.
    if (clickable.AutoClear) ClearByAttrID(focused->Property.AttrID);
    ResetFocus();
    return true;
}

bool TDynamicLayer::ResetFocus() {
    bool changed = false;
    for (TDynamicLayerList* item = First.get(); item; item = item->Next.get()) {
        if (item->ResetFocus()) {
            Touch(*item);
            changed = true;
        }
    }
    return changed;
}

bool TDynamicLayer::MoveFocus(int step, bool click) {
    if (step == 0) return false;
    // Candidates in reading order; of two at the same place the older comes first.
    std::vector<TDynamicLayerList*> order;
    for (TDynamicLayerList* item = GetLast(); item; item = item->Prev) {
        const TDLProperty& p = item->Property;
        // The focused item is kept even though CanFocus rejects it (its status is not idle), so
        // its place in the order can be found.
        if (p.Status == dsFocused || item->CanFocus(click)) order.push_back(item);
    }
    if (order.empty()) return false;
    // Items were pushed oldest first, and the stable sort keeps that order when Top and Left are
    // equal.
    std::stable_sort(order.begin(), order.end(), [](const TDynamicLayerList* a, const TDynamicLayerList* b) {
        return std::tie(a->Property.Top, a->Property.Left) < std::tie(b->Property.Top, b->Property.Left);
    });
    const TDynamicLayerList* current = nullptr;
    for (const TDynamicLayerList* item = First.get(); item && !current; item = item->Next.get())
        if (item->Property.Status == dsFocused) current = item;
    const auto found = std::find(order.begin(), order.end(), current);
    const int count = static_cast<int>(order.size());
    int index = 0;
    if (found == order.end()) {
        index = step > 0 ? 0 : count - 1;
    } else {
        const int from = static_cast<int>(found - order.begin());
        // Only the sign of step counts. For example, with 3 candidates, from 0 and a negative
        // step: ((0 − 1) % 3 + 3) % 3 = 2, the last one.
        index = ((from + (step > 0 ? 1 : -1)) % count + count) % count;
    }
    TDynamicLayerList* target = order[static_cast<size_t>(index)];
    // The focused item is the only candidate, so the focus cannot move.
    if (target == current) return false;
    for (TDynamicLayerList* item = First.get(); item; item = item->Next.get())
        if (item != target && item->ResetFocus()) Touch(*item);
    if (target->TakeFocus()) Touch(*target);
    return true;
}

}  // namespace player
