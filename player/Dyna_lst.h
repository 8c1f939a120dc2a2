// One overlay item of a window: a picture, a text or an invisible area above the window's
// layers, with its look per state, its animation and what a click on it does. The items of a
// window form a chain from the newest to the oldest (TDynamicLayer holds it). Every property
// is public: the save system writes and reads them all.
#ifndef PLAYER_DYNA_LST_H
#define PLAYER_DYNA_LST_H

#include <cstdint>
#include <memory>
#include <string>

#include "core/vek_grf.h"
#include "platform/bitmap.h"

namespace player {

// Attribute ids with a fixed meaning; 0 to 999 are the author's, 1000 to 1999 are not restored
// from a save file.
inline constexpr int32_t kAttrTimedOut = 2000;  // a Timer item whose countdown ran out
inline constexpr int32_t kAttrSelect = 2001;    // the choices of @Select
inline constexpr int32_t kAttrWaitMark = 2002;  // the key-wait and page-wait marks

// Where an item can be hit.
enum TDLActiveArea : uint8_t { daNone = 0, daOpaque = 1, daAll = 2 };
// When an item can take the focus: never, while items can be clicked, or in any wait.
enum TDLActiveMode : uint8_t { dmDisable = 0, dmWaiting = 1, dmAlways = 2 };
// What a click on an item does with its book and page.
enum TDLPageChange : uint8_t { pcMove = 0, pcCall = 1, pcKeepCall = 2 };
enum TDLAnimeType : uint8_t { atNone = 0, atRepeat = 1, atOnce = 2, atTimer = 3 };
enum TDLStatus : uint8_t { dsDisabled = 0, dsIdle = 1, dsFocused = 2 };

// A rectangle in window pixels, right and bottom exclusive.
struct TDLArea {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Empty() const { return Right <= Left || Bottom <= Top; }
};

struct TDLProperty_Focus {
    std::string BookName;
    std::string PageName;
};

struct TDLProperty_Clickable {
    std::string BookName;
    std::string PageName;
    uint8_t PageChange = pcMove;
    bool AutoClear = false;
    bool Cursor = true;
};

// The picture is AnimeCount frames side by side and DivideCount rows; the Index fields pick
// the row shown for each state.
struct TDLProperty_Image {
    std::string FileName;
    int32_t AnimeCount = 1;
    int32_t DivideCount = 1;
    uint8_t AnimeType = atNone;
    int32_t IndexDisable = 0;
    int32_t IndexEnable = 0;
    int32_t IndexActive = 0;
    int32_t IndexClick = 0;
};

struct TDLProperty_Text {
    TDLProperty_Text();
    std::string Text;
    std::string FontName;  // "ＭＳ ゴシック"
    plat::TFontStyles FontStyle = 0;
    int32_t FontSize = 16;
    plat::TColor FontColor = plat::clBlack;
};

struct TDLProperty {
    int32_t AttrID = 0;
    // For a picture item Width and Height are the size of one frame.
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    uint8_t ActiveArea = daNone;
    uint8_t ActiveMode = dmDisable;
    TDLProperty_Focus Focus;  // set only from a save file
    TDLProperty_Clickable Clickable;
    TDLProperty_Image Image;
    TDLProperty_Text Text;
    uint8_t Status = dsIdle;
    int32_t AnimeIndex = 0;  // current frame
    int32_t FocusIndex = 0;  // current row
    bool Dirty = true;       // set by every change, cleared when drawn
};

class TDynamicLayerList {
public:
    TDynamicLayerList();
    // Frees the older items hanging after this one without recursing through the chain.
    ~TDynamicLayerList();
    TDynamicLayerList(const TDynamicLayerList&) = delete;
    TDynamicLayerList& operator=(const TDynamicLayerList&) = delete;

    std::unique_ptr<core::TVekGraphic> Picture;  // none for an invisible area
    TDynamicLayerList* Prev = nullptr;           // the next newer item; none for the newest
    std::unique_ptr<TDynamicLayerList> Next;     // owned: the next older item and the rest
    TDLProperty Property;

    // Back to the defaults of a new item (the picture stays).
    void Clear();
    // Hangs the chain of older items after this one (replacing nothing: Next must be empty).
    void Append(std::unique_ptr<TDynamicLayerList> older);
    // Takes the item that link holds out of its chain: link then holds the item's Next. The
    // item comes back alone; none when link held none.
    static std::unique_ptr<TDynamicLayerList> Unlink(std::unique_ptr<TDynamicLayerList>& link);

    // Gives the item its look. With an image file name the picture is copied (none given:
    // false, and the item keeps neither picture nor file name, so it shows nothing and a save
    // writes no name it could not show); frame size = picture size / AnimeCount, DivideCount.
    // Else a text becomes a text picture (plain when idle, on a translucent blue band when
    // focused) at the item's Width; else the item is an invisible area. False also when the
    // text picture cannot be made at that width.
    bool SetImage(const core::TVekGraphic* picture);

    // Draws the current frame in the row of the current state; Dirty is cleared.
    void DrawTo(core::TVekGraphic& target);
    // The same, only the part inside clip (clip lies inside target).
    void DrawTo(core::TVekGraphic& target, const TDLArea& clip);
    // The part of the window the item's picture may cover (empty without a picture). A width
    // or height of 0 or 1 makes the drawing run to the window's right or bottom edge: the
    // area then reaches to the largest coordinate.
    TDLArea DrawnArea() const;
    // Whether the point lies on the item where it can be hit (its area, or its opaque pixels).
    bool HitTest(int32_t x, int32_t y) const;
    // Focused back to idle; true when it was focused.
    bool ResetFocus();
    // The 500 ms beat: Repeat, or Once after its start, moves to the next frame, wrapping to 0.
    bool StepAnimation();
    // A Timer item's frame from the whole seconds left; with none left it becomes a plain item
    // of id 2000 (removed when the timed wait ends).
    bool StepTimerAnimation(int32_t seconds);
    // An idle item takes the focus; a Once item of several frames restarts at frame 1.
    bool TakeFocus();
    // Whether the item may take the focus now (click flag: items can be clicked).
    bool CanFocus(bool click) const;

private:
    bool MakeTextPicture();
    // Fixes the frame and the row of the current state; the source offsets of that cell.
    void CellOrigin(int& sx, int& sy);
};

}  // namespace player

#endif
