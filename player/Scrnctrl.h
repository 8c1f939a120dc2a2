// The player's screen controller: six windows, each a stack of named layers with its overlay
// items. Window 0 is the player's screen; windows 1 to 5 are built from the document's window
// head blocks but shown nowhere. Commands address layers by window index and layer name.
#ifndef PLAYER_SCRNCTRL_H
#define PLAYER_SCRNCTRL_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <vector>

#include "core/archive/sfileex.h"
#include "core/vek_grf.h"
#include "platform/bitmap.h"
#include "platform/strings.h"
#include "player/vek_lay.h"
#include "player/vek_scrn.h"

namespace player {

class TZorbelAccessControl;

inline constexpr int32_t kWindowCount = 6;

struct TZorbelWindow {
    std::unique_ptr<TVekScreen> Screen;  // created at ImageWidth x ImageHeight
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
    int32_t RelativeToMainX = 0;  // read, not used for drawing
    int32_t RelativeToMainY = 0;
    std::string FontName;
    plat::TFontStyles FontStyle = 0;  // fsBold, fsItalic
    bool FontTypeShadow = false;      // stored; nothing draws a shadow
    plat::TColor ShadowColor = plat::clSilver;
};

// How the message display presents: after every character, or only at its stops.
enum TMessageMode : uint8_t { MessageEffect = 0, MessageDirect = 1 };

class TScreenControl {
public:
    TScreenControl();
    ~TScreenControl();
    TScreenControl(const TScreenControl&) = delete;
    TScreenControl& operator=(const TScreenControl&) = delete;

    // Window 0 from InitWindows on; windows 1 to 5 only once built (GetWindow builds them).
    std::array<TZorbelWindow, kWindowCount> Windows;
    TZorbelAccessControl* AccessControl = nullptr;  // not owned; set before InitWindows
    uint8_t MessageMode = MessageEffect;

    // Every operation below takes a window index; an index outside 0 to 5, or a window not
    // built yet, does nothing and gives false, 0 or no layer, without a message.

    // ---- building
    // Builds window 0 with its layers. Windows 1 to 5 come into being, just as InitWindows
    // would have made them, at their first use (GetWindow, or any operation on them); window
    // 0's font name is checked against the installed fonts when GetWindow(0) is first asked.
    // A window's font falls back to the player's font setting as it was here.
    void InitWindows();
    // Reads the window's head block (a missing key gives the default passed here) and
    // creates its screen; a size that is not positive or too large for a picture gives the
    // default size. The font name is taken as it stands.
    void InitWindow(TZorbelWindow& window, const std::string& head, int32_t defaultX, int32_t defaultY,
                    int32_t defaultWidth, int32_t defaultHeight);
    // The picture size window index (0 to 5) takes when it is built: its head block's, bounded
    // as InitWindow bounds it. Nothing is built.
    std::pair<int32_t, int32_t> ImageSizeOf(int32_t index) const;
    // Replaces the layers above each built window's base with the standard stack.
    void InitLayers();
    void SetCanvas(TScreenCanvas* canvas, int32_t index);
    // The window, built and with its font checked; none outside 0 to 5.
    TZorbelWindow* GetWindow(int32_t index);

    // ---- layers by name; a name that is found nowhere shows the layer-not-found message
    // once per call and changes nothing
    TVekLayer* FindLayer(int32_t index, const std::string& name);
    bool LoadLayerImage(int32_t index, const std::string& name, const std::string& fileName, bool colorKey,
                        bool translucent);
    bool ClearLayerImage(int32_t index, const std::string& name);
    // False also when the picture cannot take the size (it then stays as it was).
    bool ResizeLayerImage(int32_t index, const std::string& name, int32_t left, int32_t top, int32_t width,
                          int32_t height);
    // The height of the rendered text; 0 when the layer is not found.
    int32_t DrawText(int32_t index, const std::string& name, const std::string& text);
    int32_t DrawTextToLayer(const std::string& text, TVekLayer& layer);
    bool SetLayerVisible(int32_t index, const std::string& name, bool visible);
    bool SetLayerPos(int32_t index, const std::string& name, int32_t left, int32_t top);
    bool SetLayerSize(int32_t index, const std::string& name, int32_t width, int32_t height);
    // Negative offsets are stored as 0.
    bool SetLayerViewPos(int32_t index, const std::string& name, int32_t x, int32_t y);
    bool IsLayerVisible(int32_t index, const std::string& name);
    // The outputs are left as they were when the layer is not found.
    bool GetLayerArea(int32_t index, const std::string& name, int32_t& left, int32_t& top, int32_t& width,
                      int32_t& height);

    // ---- the whole window
    void Compose(int32_t index);
    // The overlay items again over the existing layer composite, then Present.
    void Refresh(int32_t index);
    void Present(int32_t index);
    void RunEffect(int32_t index, int type, int x, int y, int w, int h);
    // Draws the layer directly above the base into the base picture, even when it is hidden.
    void MergeIntoBase(int32_t index);

    // ---- overlay items
    // The item becomes the window's newest; false (and the item is dropped) for no window.
    bool AddDynamicLayer(int32_t index, std::unique_ptr<TDynamicLayerList> item);
    // Removes the window's items of that id; true when any was removed.
    bool ClearDynamicLayers(int32_t index, int32_t id);
    // The window's overlay items, none for no window.
    TDynamicLayer* GetDynamicLayer(int32_t index);
    // The 500 ms beat on window 0's items: next frames, and the countdown frames from the
    // seconds left. True when anything changed; with redraw, window 0 is then refreshed.
    bool StepAnimation(bool redraw);
    bool StepTimerAnimation(bool redraw, int32_t seconds);
    // Redraws and presents only what the overlay items' changes touched (see
    // TVekScreen::RefreshOverlayChanges); the picture is the one Refresh would show.
    void RefreshChanges(int32_t index);

    // ---- the message display (Scrnctrl_msg.cpp)
    // Reveals the layer's rendered text up to its next stop: 1 at a wait or a page turn, 0
    // when the text is done or the layer is missing.
    int DrawMessageStep(int32_t index, const std::string& layerName);
    // Puts a blinking wait mark (overlay item 2002, two frames side by side in the picture) on
    // window 0 with its left at x and its bottom at bottom, and shows it; its size is the
    // picture's frame size.
    void ShowWaitMark(const std::string& pictureName, int32_t x, int32_t bottom);

    // Loads a picture by its work name through the access controller; colour key and
    // translucency apply to pictures other than PNG. A picture that cannot be loaded gives an
    // error box with Abort and Ignore; Abort ends the player.
    bool LoadImageFile(core::TVekGraphic& picture, const std::string& fileName, bool colorKey, bool translucent);

    // ---- window 0 in a full save (Scrnsave.cpp): "layer.info", "dynamiclayer.info" and, in
    // legacy mode, "_background.bmp". True when every member was written / read.
    bool SaveInfo(core::SatchelWriter& writer, bool legacy);
    bool LoadInfo(core::SatchelReader& reader, bool legacy);
    // Window 0's overlay items as the blocks of "dynamiclayer.info" (Scrnsave_items.cpp), the
    // check of such blocks before anything changes, their pictures loaded aside (none where a
    // picture is not wanted or not found), and the items rebuilt from them.
    plat::TStringList SaveOverlayItems() const;
    bool CheckOverlayItems(const std::vector<plat::TStringList>& blocks, std::string& why) const;
    std::vector<std::unique_ptr<core::TVekGraphic>> LoadOverlayPictures(const std::vector<plat::TStringList>& blocks);
    void RestoreOverlayItems(const std::vector<plat::TStringList>& blocks,
                             std::vector<std::unique_ptr<core::TVekGraphic>>& pictures);
    // One line per overlay item of window 0 for the debug window.
    std::vector<std::string> DescribeOverlayItems() const;

private:
    // Builds a window not built yet; the const form gives only what is built.
    TVekScreen* ScreenOf(int32_t index);
    const TVekScreen* ScreenOf(int32_t index) const;
    void BuildWindow(size_t index);
    void AddStandardLayers(size_t index);
    void CheckFontName(TZorbelWindow& window) const;
    bool IsInstalledFont(const std::string& name) const;
    std::string FallbackFontName() const;

    std::array<bool, kWindowCount> pending_{};
    bool mainFontPending_ = false;
    std::string fallbackFont_;
};

}  // namespace player

#endif
