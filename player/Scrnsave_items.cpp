// Window 0's overlay items in a full save ("dynamiclayer.info"): one block of name=value lines
// per item in chain order (newest first), each closed by "@LayerBorder".
#include <array>

#include "core/list_helpers.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "player/Dyna_lay.h"
#include "player/Dyna_lst.h"
#include "player/Scrnctrl.h"
#include "player/Scrnsave.h"
#include "player/Za_ctrl.h"

namespace player {

namespace {

// The keys of one item's name=value lines. AddItemLines writes them and ItemFromBlock reads them
// back under the same names, so a renamed key makes every older save lose that field on restore.
constexpr char kAttrID[] = "DynamicLayer.AttrID";
constexpr char kLeft[] = "DynamicLayer.Area.Left";
constexpr char kTop[] = "DynamicLayer.Area.Top";
constexpr char kWidth[] = "DynamicLayer.Area.Width";
constexpr char kHeight[] = "DynamicLayer.Area.Height";
constexpr char kActiveArea[] = "DynamicLayer.ActiveArea";
constexpr char kActiveMode[] = "DynamicLayer.ActiveMode";
constexpr char kFocusBook[] = "DynamicLayer.Focus.BookName";
constexpr char kFocusPage[] = "DynamicLayer.Focus.PageName";
constexpr char kClickBook[] = "DynamicLayer.Clickable.BookName";
constexpr char kClickPage[] = "DynamicLayer.Clickable.PageName";
constexpr char kAutoClear[] = "DynamicLayer.Clickable.AutoClear";
constexpr char kCursor[] = "DynamicLayer.Clickable.Cursor";
constexpr char kPageChange[] = "DynamicLayer.Clickable.PageChange";
constexpr char kImageFile[] = "DynamicLayer.Image.FileName";
constexpr char kAnimeCount[] = "DynamicLayer.Image.AnimeCount";
constexpr char kDivideCount[] = "DynamicLayer.Image.DivideCount";
constexpr char kIndexDisable[] = "DynamicLayer.ImageIndex.Disable";
constexpr char kIndexEnable[] = "DynamicLayer.ImageIndex.Enable";
constexpr char kIndexActive[] = "DynamicLayer.ImageIndex.Active";
constexpr char kIndexClick[] = "DynamicLayer.ImageIndex.Click";
constexpr char kAnimeType[] = "DynamicLayer.Image.AnimeType";
constexpr char kText[] = "DynamicLayer.Text.Text";
constexpr char kFontName[] = "DynamicLayer.Text.FontName";
constexpr char kFontSize[] = "DynamicLayer.Text.FontSize";
constexpr char kFontColor[] = "DynamicLayer.Text.FontColor";
constexpr char kStatus[] = "DynamicLayer.Status";
constexpr char kAnimeIndex[] = "DynamicLayer.AnimeIndex";
constexpr char kFocusIndex[] = "DynamicLayer.FocusIndex";

// The words of each enumeration, by value. "Repert" is how this member spells a repeating
// animation (the command parameter says "Repeat", which does not read back here).
constexpr std::array<const char*, 3> kAreaWords{"None", "Opaque", "All"};
// In each list a word's position is the value it stands for. Reordering a list changes which value
// an existing save's word reads back as.
constexpr std::array<const char*, 3> kModeWords{"Disable", "Waiting", "Always"};
constexpr std::array<const char*, 3> kChangeWords{"Move", "Call", "KeepCall"};
constexpr std::array<const char*, 4> kAnimeWords{"None", "Repert", "Once", "Timer"};
constexpr std::array<const char*, 3> kStatusWords{"Disable", "Idle", "Active"};

// Attribute ids whose items a save keeps but does not bring back.
bool Restored(int32_t id) { return id < 1000 || id > 1999; }

// The word for a stored value. A value past the end of the list is written as the first word:
// ActiveArea 5 is saved as "None" and so reads back as 0.
template <size_t N>
const char* Word(const std::array<const char*, N>& words, uint8_t value) {
    return value < N ? words[value] : words[0];
}

// A word of the list to its value; an absent key gives absent, any other text the first word's.
template <size_t N>
uint8_t ValueOf(const plat::TStringList& block, const char* key, const std::array<const char*, N>& words,
                uint8_t absent) {
    // IndexOfName tells a missing key from an empty one. With no Status line at all the caller's
    // absent value (dsIdle) is used. "DynamicLayer.Status=" matches no word and gives 0.
    if (block.IndexOfName(key) < 0) return absent;
    const std::string word = core::GetListValue(block, key, "");
    for (size_t i = 0; i < N; ++i)
        if (word == words[i]) return static_cast<uint8_t>(i);
    // Text that matches no word falls back to value 0, not to the absent value.
    return 0;
}

// A colour that ColorToIdent can name is saved by name; any other is "$" and eight upper-case hex
// digits, e.g. 0x00FF8000 gives "$00FF8000".
std::string ColorText(plat::TColor color) {
    std::string name;
    if (plat::ColorToIdent(color, name)) return name;
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%08X", color);
    return hex;
}

// Writes every field in a fixed order, ending with kLayerBorder, which marks where this item's
// block ends and the next one's begins.
void AddItemLines(plat::TStringList& lines, const TDynamicLayerList& item) {
    const TDLProperty& p = item.Property;
    core::AddListInteger(lines, kAttrID, p.AttrID);
    core::AddListInteger(lines, kLeft, p.Left);
    core::AddListInteger(lines, kTop, p.Top);
    core::AddListInteger(lines, kWidth, p.Width);
    core::AddListInteger(lines, kHeight, p.Height);
    core::AddListValue(lines, kActiveArea, Word(kAreaWords, p.ActiveArea));
    core::AddListValue(lines, kActiveMode, Word(kModeWords, p.ActiveMode));
    core::AddListValue(lines, kFocusBook, p.Focus.BookName);
    core::AddListValue(lines, kFocusPage, p.Focus.PageName);
    core::AddListValue(lines, kClickBook, p.Clickable.BookName);
    core::AddListValue(lines, kClickPage, p.Clickable.PageName);
    // Flags go through AddListBool so that GetListBool can read them back in ItemFromBlock.
    core::AddListBool(lines, kAutoClear, p.Clickable.AutoClear);
    core::AddListBool(lines, kCursor, p.Clickable.Cursor);
    core::AddListValue(lines, kPageChange, Word(kChangeWords, p.Clickable.PageChange));
    core::AddListValue(lines, kImageFile, p.Image.FileName);
    core::AddListInteger(lines, kAnimeCount, p.Image.AnimeCount);
    core::AddListInteger(lines, kDivideCount, p.Image.DivideCount);
    core::AddListInteger(lines, kIndexDisable, p.Image.IndexDisable);
    core::AddListInteger(lines, kIndexEnable, p.Image.IndexEnable);
    core::AddListInteger(lines, kIndexActive, p.Image.IndexActive);
    core::AddListInteger(lines, kIndexClick, p.Image.IndexClick);
    core::AddListValue(lines, kAnimeType, Word(kAnimeWords, p.Image.AnimeType));
    core::AddListValue(lines, kText, p.Text.Text);
    core::AddListValue(lines, kFontName, p.Text.FontName);
    core::AddListInteger(lines, kFontSize, p.Text.FontSize);
    core::AddListValue(lines, kFontColor, ColorText(p.Text.FontColor));
    core::AddListValue(lines, kStatus, Word(kStatusWords, p.Status));
    core::AddListInteger(lines, kAnimeIndex, p.AnimeIndex);
    core::AddListInteger(lines, kFocusIndex, p.FocusIndex);
    lines.Add(kLayerBorder);
}

// An item from its block; the text's font keeps the item's defaults.
std::unique_ptr<TDynamicLayerList> ItemFromBlock(const plat::TStringList& block) {
    // Each key missing from the block takes the default passed below. For example, Cursor defaults
    // to true, AnimeCount and DivideCount to 1, Status to dsIdle and everything else to 0 or
    // empty.
    auto item = std::make_unique<TDynamicLayerList>();
    TDLProperty& p = item->Property;
    p.AttrID = core::GetListInteger(block, kAttrID, 0);
    p.Left = core::GetListInteger(block, kLeft, 0);
    p.Top = core::GetListInteger(block, kTop, 0);
    p.Width = core::GetListInteger(block, kWidth, 0);
    p.Height = core::GetListInteger(block, kHeight, 0);
    // Enumerated fields go through ValueOf: a missing key gives the default named here and an
    // unknown word gives 0.
    p.ActiveArea = ValueOf(block, kActiveArea, kAreaWords, daNone);
    p.ActiveMode = ValueOf(block, kActiveMode, kModeWords, dmDisable);
    p.Focus.BookName = core::GetListValue(block, kFocusBook, "");
    p.Focus.PageName = core::GetListValue(block, kFocusPage, "");
    p.Clickable.BookName = core::GetListValue(block, kClickBook, "");
    p.Clickable.PageName = core::GetListValue(block, kClickPage, "");
    p.Clickable.AutoClear = core::GetListBool(block, kAutoClear, false);
    p.Clickable.Cursor = core::GetListBool(block, kCursor, true);
    p.Clickable.PageChange = ValueOf(block, kPageChange, kChangeWords, pcMove);
    p.Image.FileName = core::GetListValue(block, kImageFile, "");
    p.Image.AnimeCount = core::GetListInteger(block, kAnimeCount, 1);
    p.Image.DivideCount = core::GetListInteger(block, kDivideCount, 1);
    p.Image.IndexDisable = core::GetListInteger(block, kIndexDisable, 0);
    p.Image.IndexEnable = core::GetListInteger(block, kIndexEnable, 0);
    p.Image.IndexActive = core::GetListInteger(block, kIndexActive, 0);
    p.Image.IndexClick = core::GetListInteger(block, kIndexClick, 0);
    p.Image.AnimeType = ValueOf(block, kAnimeType, kAnimeWords, atNone);
    // Only the text itself is read; FontName, FontSize and FontColor are written by AddItemLines
    // but not read here.
    p.Text.Text = core::GetListValue(block, kText, "");
    p.Status = ValueOf(block, kStatus, kStatusWords, dsIdle);
    p.AnimeIndex = core::GetListInteger(block, kAnimeIndex, 0);
    p.FocusIndex = core::GetListInteger(block, kFocusIndex, 0);
    return item;
}

}  // namespace

// Walks window 0's overlay chain from GetFirst along Next, one block per item. Items whose
// attribute ids Restored rejects are saved too; the filtering happens only on the way back. No
// screen 0 gives an empty list.
plat::TStringList TScreenControl::SaveOverlayItems() const {
    plat::TStringList lines;
    const TVekScreen* screen = ScreenOf(0);
    if (!screen) return lines;
    for (const TDynamicLayerList* item = screen->Overlays->GetFirst(); item; item = item->Next.get())
        AddItemLines(lines, *item);
    return lines;
}

// Stops at the first block whose image file name is not a safe relative name and puts a message
// quoting that name into why. Blocks with no image file always pass.
bool TScreenControl::CheckOverlayItems(const std::vector<plat::TStringList>& blocks, std::string& why) const {
    for (const plat::TStringList& block : blocks) {
        const std::string file = core::GetListValue(block, kImageFile, "");
        if (!file.empty() && !plat::IsSafeRelativeName(file)) {
            why = plat::J("画像ファイル名「") + file + plat::J("」が不正です。");
            return false;
        }
    }
    return true;
}

// The result lines up with blocks by index, so RestoreOverlayItems can take block n's picture as
// pictures[n]. An entry stays null when the block has no file, its id is not restored, there is no
// AccessControl or LoadImage fails.
std::vector<std::unique_ptr<core::TVekGraphic>> TScreenControl::LoadOverlayPictures(
    const std::vector<plat::TStringList>& blocks) {
    std::vector<std::unique_ptr<core::TVekGraphic>> pictures(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        const std::string file = core::GetListValue(blocks[i], kImageFile, "");
        // The same Restored test as in RestoreOverlayItems, so no picture is loaded for a block
        // that will be skipped.
        if (file.empty() || !Restored(core::GetListInteger(blocks[i], kAttrID, 0)) || !AccessControl) continue;
        auto picture = std::make_unique<core::TVekGraphic>();
        if (AccessControl->LoadImage(file, *picture)) pictures[i] = std::move(picture);
    }
    return pictures;
}

// Expects the pictures LoadOverlayPictures made from these same blocks. Window 0's items are
// cleared first, so after this call only restored blocks remain on the layer, even if none of them
// comes back.
void TScreenControl::RestoreOverlayItems(const std::vector<plat::TStringList>& blocks,
                                         std::vector<std::unique_ptr<core::TVekGraphic>>& pictures) {
    TDynamicLayer* items = GetDynamicLayer(0);
    if (!items) return;
    items->Clear();
    // The chain is saved newest first; added oldest first, it comes back in the same order.
    for (size_t n = blocks.size(); n-- > 0;) {
        const plat::TStringList& block = blocks[n];
        if (!Restored(core::GetListInteger(block, kAttrID, 0))) continue;
        std::unique_ptr<TDynamicLayerList> item = ItemFromBlock(block);
        TDLProperty& p = item->Property;
        // A pictures vector shorter than blocks counts as missing pictures for the extra blocks.
        const core::TVekGraphic* picture = n < pictures.size() ? pictures[n].get() : nullptr;
        // E.g. a block naming "bg.bmp" whose picture did not load becomes a text item reading
        // Image load error - "bg.bmp", with no file name.
        if (!p.Image.FileName.empty() && !picture) {
            // The item keeps its place, showing why its picture is missing.
            p.Text.Text = "Image load error - \"" + p.Image.FileName + "\"";
            p.Image.FileName.clear();
        }
        // Text-only items reach SetImage with a null picture. An item SetImage refuses is dropped
        // with a message, and the remaining blocks are still restored.
        if (item->SetImage(picture)) {
            AddDynamicLayer(0, std::move(item));
        } else {
            plat::Dialogs().ShowMessage(plat::J("debug - Dynamic layer create fail \r\nダイナミックレイヤーの生成に失敗しました"));
        }
    }
}

// One line per item in chain order: the image file name if there is one, else the text cut at the
// length SafeCut gives for 32, else "Unknown".
std::vector<std::string> TScreenControl::DescribeOverlayItems() const {
    std::vector<std::string> lines;
    const TVekScreen* screen = ScreenOf(0);
    if (!screen) return lines;
    for (const TDynamicLayerList* item = screen->Overlays->GetFirst(); item; item = item->Next.get()) {
        const TDLProperty& p = item->Property;
        if (!p.Image.FileName.empty())
            lines.push_back(p.Image.FileName);
        else if (!p.Text.Text.empty())
            lines.push_back(p.Text.Text.substr(0, plat::SafeCut(p.Text.Text, 32)));
        else
            lines.push_back("Unknown");
    }
    return lines;
}

}  // namespace player
