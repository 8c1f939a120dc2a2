/*
 * Writes window 0 into a full save and reads it back. SaveInfo writes one name=value block per
 * layer, then the overlay items' blocks, and in legacy mode the base picture as a BMP. LoadInfo
 * calls ReadScreenSave, which reads and checks every member into a TScreenSave and only then loads
 * pictures; ApplyScreenSave then copies that onto window 0, and LoadInfo composes and presents it.
 * ReadSaveMember checks a member's presence, size, stored checksum and full read-out before its
 * bytes are used.
 */
#include "player/Scrnsave.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cstdio>

#include "core/archive/sfileex_stream.h"
#include "core/list_helpers.h"
#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/streams.h"
#include "player/Scrnctrl.h"

namespace player {

namespace {

// AddLayerLines writes these keys and LayerFromBlock reads them; a key changed on one side only
// makes that value read back as its default.
constexpr char kLayerName[] = "Layer.LayerName";
constexpr char kVisible[] = "Layer.Visible";
constexpr char kFileName[] = "Layer.FileName";
constexpr char kText[] = "Layer.Text";
constexpr char kPosLeft[] = "Layer.Pos.Left";
constexpr char kPosTop[] = "Layer.Pos.Top";
constexpr char kSizeWidth[] = "Layer.Size.Width";
constexpr char kSizeHeight[] = "Layer.Size.Height";
constexpr char kViewLeft[] = "Layer.ViewPos.Left";
constexpr char kViewTop[] = "Layer.ViewPos.Top";

// The message is assembled in code page 932 through plat::J, like the other reasons given back in
// why.
std::string Damaged(const std::string& member) { return plat::J("「") + member + plat::J("」が壊れています。"); }

// The stored bytes of an entry as the file holds them, so that their checksum can be compared.
bool StoredChecksumMatches(core::SatchelReader& reader, const core::SatchelEntry& entry) {
    // Checksums the raw stored bytes straight from the file in chunks of up to 8192, so the check
    // needs no opened entry; e.g. StoredSize 20000 reads 8192, 8192, then 3616. A failed seek or a
    // short read gives false.
    std::FILE* f = reader.File.get();
    if (!f || fseeko(f, entry.DataOffset, SEEK_SET) != 0) return false;
    uint32_t sum = 0;
    char block[8192];
    for (uint64_t left = entry.StoredSize; left > 0;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, sizeof block));
        if (std::fread(block, 1, want, f) != want) return false;
        sum = core::SFileEx_Checksum(sum, block, want);
        left -= want;
    }
    return sum == entry.DataChecksum;
}

}  // namespace

// The image is converted to RGB32 before the BMP is encoded; true only when the encoding succeeds
// and SFileEx_AddStream returns 1.
bool AddBmpEntry(core::SatchelWriter& writer, const QImage& image, const std::string& name) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter out(&buffer, "bmp");
    if (!out.write(image.convertToFormat(QImage::Format_RGB32))) return false;
    plat::TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), bytes.size());
    stream.SetPosition(0);
    return core::SFileEx_AddStream(writer, stream, name) == 1;
}

namespace {

// Text is the layer picture's LastText, or empty when the layer has no picture; the border line
// closes the block so that SplitBlocks can find it.
void AddLayerLines(plat::TStringList& lines, const TVekLayer& layer) {
    core::AddListValue(lines, kLayerName, layer.Name);
    core::AddListBool(lines, kVisible, layer.Visible);
    core::AddListValue(lines, kFileName, layer.FileName);
    core::AddListValue(lines, kText, layer.Image ? layer.Image->LastText : std::string());
    core::AddListInteger(lines, kPosLeft, layer.Left);
    core::AddListInteger(lines, kPosTop, layer.Top);
    core::AddListInteger(lines, kSizeWidth, layer.Width);
    core::AddListInteger(lines, kSizeHeight, layer.Height);
    core::AddListInteger(lines, kViewLeft, layer.ViewLeft);
    core::AddListInteger(lines, kViewTop, layer.ViewTop);
    lines.Add(kLayerBorder);
}

// A missing key gives its default here; width and height default to 10, matching TLayerSave.
TLayerSave LayerFromBlock(const plat::TStringList& block) {
    TLayerSave layer;
    layer.Name = core::GetListValue(block, kLayerName, "");
    layer.Visible = core::GetListBool(block, kVisible, false);
    layer.FileName = core::GetListValue(block, kFileName, "");
    layer.Text = core::GetListValue(block, kText, "");
    layer.Left = core::GetListInteger(block, kPosLeft, 0);
    layer.Top = core::GetListInteger(block, kPosTop, 0);
    layer.Width = core::GetListInteger(block, kSizeWidth, 10);
    layer.Height = core::GetListInteger(block, kSizeHeight, 10);
    layer.ViewLeft = core::GetListInteger(block, kViewLeft, 0);
    layer.ViewTop = core::GetListInteger(block, kViewTop, 0);
    return layer;
}

}  // namespace

bool ReadSaveMember(core::SatchelReader& reader, const std::string& name, std::string& bytes, std::string& why) {
    const int index = core::SFileEx_FindEntry(reader, name);
    const core::SatchelEntry* entry = index < 0 ? nullptr : core::SFileEx_GetEntry(reader, index);
    if (!entry) {
        why = plat::J("「") + name + plat::J("」がありません。");
        return false;
    }
    // The size bound is tested first, so an oversized member is refused without its data being
    // read; the checksum is tested before the entry is opened.
    if (entry->StoredSize > kMaxSaveMember || !StoredChecksumMatches(reader, *entry) ||
        !core::SFileEx_OpenEntry(index, reader)) {
        why = Damaged(name);
        return false;
    }
    bytes.clear();
    char block[8192];
    for (;;) {
        const size_t n = core::SFileEx_ReadEntry(block, 1, sizeof block, reader);
        if (n == 0) break;
        // The bytes read out are bounded as well, so a member refused midway leaves bytes holding
        // only what was read up to that point.
        if (bytes.size() + n > kMaxSaveMember) {
            why = Damaged(name);
            return false;
        }
        bytes.append(block, n);
    }
    // A read that stopped before the entry's end (n of 0 too early) is refused here as damage.
    if (!core::SFileEx_EntryComplete(reader)) {
        why = Damaged(name);
        return false;
    }
    return true;
}

bool ReadSaveList(core::SatchelReader& reader, const std::string& name, plat::TStringList& list, std::string& why) {
    std::string bytes;
    if (!ReadSaveMember(reader, name, bytes, why)) return false;
    list.SetText(bytes);
    return true;
}

// Example: the lines "a", "@LayerBorder", "b" give one block {"a"}; "b" has no border after it and
// is dropped.
std::vector<plat::TStringList> SplitBlocks(const plat::TStringList& lines) {
    std::vector<plat::TStringList> blocks;
    plat::TStringList block;
    for (int i = 0; i < lines.Count(); ++i) {
        if (lines[i] == kLayerBorder) {
            blocks.push_back(std::move(block));
            block = plat::TStringList();
        } else {
            block.Add(lines[i]);
        }
    }
    return blocks;
}

// ---------------------------------------------------------------- TScreenControl

bool TScreenControl::SaveInfo(core::SatchelWriter& writer, bool legacy) {
    TVekScreen* screen = ScreenOf(0);
    if (!screen) return false;
    plat::TStringList layers;
    for (int32_t i = 0; i < screen->GetLayerCount(); ++i) AddLayerLines(layers, *screen->GetLayer(i));
    // Each later write is called before written is tested, so every member is attempted even after
    // an earlier one failed; the result is still false then.
    bool written = core::SFileEx_AddStrings(writer, layers, kLayerInfoEntry) == 1;
    written = core::SFileEx_AddStrings(writer, SaveOverlayItems(), kDynamicLayerInfoEntry) == 1 && written;
    if (legacy) written = AddBmpEntry(writer, screen->Base->Image->Image->ToQImage(), kBackgroundEntry) && written;
    return written;
}

bool TScreenControl::LoadInfo(core::SatchelReader& reader, bool legacy) {
    TScreenSave save;
    std::string why;
    // The reason is discarded here; on false nothing on the screen has changed yet.
    if (!ReadScreenSave(*this, reader, legacy, save, why)) return false;
    ApplyScreenSave(*this, save);
    Compose(0);
    Present(0);
    return true;
}

bool ReadScreenSave(TScreenControl& screen, core::SatchelReader& reader, bool legacy, TScreenSave& save,
                    std::string& why) {
    const TZorbelWindow* window = screen.GetWindow(0);
    if (!window || !window->Screen) {
        why = plat::J("画面がありません。");
        return false;
    }
    plat::TStringList lines;
    if (!ReadSaveList(reader, kLayerInfoEntry, lines, why)) return false;
    const std::vector<plat::TStringList> blocks = SplitBlocks(lines);
    // Blocks beyond window 0's layer count are ignored; with fewer blocks, the layers past them
    // keep their current state.
    const size_t count = std::min(blocks.size(), static_cast<size_t>(window->Screen->GetLayerCount()));
    for (size_t i = 0; i < count; ++i) {
        TLayerSave layer = LayerFromBlock(blocks[i]);
        // Every picture name is checked before any picture is looked up, so a bad name refuses the
        // whole save.
        if (!layer.FileName.empty() && !plat::IsSafeRelativeName(layer.FileName)) {
            why = plat::J("画像ファイル名「") + layer.FileName + plat::J("」が不正です。");
            return false;
        }
        // A named layer without a file is a text layer; example: Width 0 takes the window's
        // ImageWidth, and the size must pass IsSanePictureSize before DrawTextToLayer is ever
        // asked to draw at it.
        if (!layer.Name.empty() && layer.FileName.empty()) {
            // The text is drawn into a picture of the layer's size (the window's when not positive).
            const int64_t w = layer.Width > 0 ? layer.Width : window->ImageWidth;
            const int64_t h = layer.Height > 0 ? layer.Height : window->ImageHeight;
            if (!plat::IsSanePictureSize(w, h)) {
                why = Damaged(kLayerInfoEntry);
                return false;
            }
        }
        save.Layers.push_back(std::move(layer));
    }
    if (!ReadSaveList(reader, kDynamicLayerInfoEntry, lines, why)) return false;
    save.Items = SplitBlocks(lines);
    if (!screen.CheckOverlayItems(save.Items, why)) return false;
    if (legacy) {
        std::string bytes;
        if (!ReadSaveMember(reader, kBackgroundEntry, bytes, why)) return false;
        plat::TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.SetPosition(0);
        auto background = std::make_unique<plat::TBitmap>();
        // An unreadable BMP is reported as damage of that member rather than passing the exception
        // on.
        try {
            background->LoadFromStream(stream);
        } catch (const plat::Exception&) {
            why = Damaged(kBackgroundEntry);
            return false;
        }
        save.Background = std::move(background);
    }
    // Only now, with every member sound, are the pictures looked up.
    for (TLayerSave& layer : save.Layers) {
        // A picture that fails to load leaves Picture null, and ApplyScreenSave then keeps that
        // layer's current image.
        if (layer.Name.empty() || layer.FileName.empty()) continue;
        auto picture = std::make_unique<core::TVekGraphic>();
        if (screen.LoadImageFile(*picture, layer.FileName, false, false)) layer.Picture = std::move(picture);
    }
    save.ItemPictures = screen.LoadOverlayPictures(save.Items);
    return true;
}

void ApplyScreenSave(TScreenControl& screen, TScreenSave& save) {
    // Relies on ReadScreenSave having found window 0 and its screen; it is meant to be called only
    // after that returned true.
    TVekScreen* target = screen.GetWindow(0)->Screen.get();
    for (size_t i = 0; i < save.Layers.size(); ++i) {
        TVekLayer* layer = target->GetLayer(static_cast<int32_t>(i));
        if (!layer) break;
        TLayerSave& from = save.Layers[i];
        layer->Name = from.Name;
        layer->Visible = from.Visible;
        layer->FileName = from.FileName;
        layer->Left = from.Left;
        layer->Top = from.Top;
        layer->Width = from.Width;
        layer->Height = from.Height;
        // Negative view offsets are stored as 0, as SetLayerViewPos does.
        layer->ViewLeft = std::max(from.ViewLeft, 0);
        layer->ViewTop = std::max(from.ViewTop, 0);
        // Unnamed layers take only the fields above; text layers are drawn again from their saved
        // text; file layers take the picture loaded aside.
        if (from.Name.empty()) continue;
        if (from.FileName.empty())
            screen.DrawTextToLayer(from.Text, *layer);
        else if (from.Picture)
            layer->Image = std::move(from.Picture);
    }
    screen.RestoreOverlayItems(save.Items, save.ItemPictures);
    // The legacy background replaces the base picture last, after the layers and overlay items are
    // in place.
    if (save.Background) target->Base->Image->Assign(*save.Background);
}

}  // namespace player
