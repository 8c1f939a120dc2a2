/*
 * Keeps the layer table in memory and maps it to keys of head block LayerList, one key per field
 * per layer, such as Layer.3.Left. SetFile assigns the document and calls Load, which fills
 * records 1 to Count - 1 from it, clears the rest and rebuilds record 0 as the fixed background
 * layer. The editing methods change Layers and Count in place and rebuild NameList after each
 * change. Nothing reaches the document until Save, which writes records 1 to Count - 1 and
 * LayerCount.
 */
#include "core/lay_ctrl.h"

#include <algorithm>
#include <utility>

#include "core/cmd_keys.h"
#include "core/zorbel_file.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"

namespace core {

namespace {
constexpr char kLayerKeyPrefix[] = "Layer.";
constexpr char kDefaultLayerName[] = "noname";
// Suffixes indexed by TLayerField, so their order must match that enum.
constexpr std::array<const char*, 5> kFieldKeys{".LayerName", ".FileName", ".Attr", ".Left", ".Top"};
}  // namespace

void TLayerCtrl::SetFile(TZorbelFile* file) {
    File = file;
    Load();
}

void TLayerCtrl::Load() {
    Count = ReadLayerCount();
    for (int32_t n = 1; n < kMaxLayers; ++n) {
        if (n < Count)
            ReadLayer(n);
        else
            Layers[n] = TLayerInfo{};
    }
    // Record 0 is built here instead of read, so any stored Layer.0 keys are ignored.
    Layers[0] = BackgroundLayer();
    UpdateNameList();
}

bool TLayerCtrl::Save() {
    if (!File) return false;
    // Record 0 takes part in this check too, so a layer named like the background also makes Save
    // fail.
    for (int32_t a = 0; a < Count; ++a)
        for (int32_t b = a + 1; b < Count; ++b)
            if (Layers[a].Name == Layers[b].Name) return false;
    WriteLayerCount();
    // Layer 0 is never written, but LayerCount still counts it, so a table holding only the
    // background stores 1.
    for (int32_t n = 1; n < Count; ++n) WriteLayer(n);
    UpdateNameList();
    return true;
}

bool TLayerCtrl::Exists(const std::string& name) const {
    return std::any_of(Layers.begin(), Layers.begin() + Count,
                       [&](const TLayerInfo& layer) { return layer.Name == name; });
}

TLayerInfo& TLayerCtrl::GetItem(int32_t i) { return Layers.at(static_cast<size_t>(i)); }

const TLayerInfo& TLayerCtrl::GetItem(int32_t i) const { return Layers.at(static_cast<size_t>(i)); }

bool TLayerCtrl::InsertAfter(int32_t i, const TLayerInfo& layer) {
    if (i < 0 || i >= Count || Count >= kMaxLayers) return false;
    // The record may be one of ours (a copy of a layer made in place): take it before the shift.
    TLayerInfo added = layer;
    // Count < 32 here, so index Count is a free record.
    for (int32_t n = Count; n > i + 1; --n) Layers[n] = std::move(Layers[n - 1]);
    // Places the copy in the freed slot; for example i 1 with Count 3 moves record 2 to 3 and
    // fills 2.
    Layers[i + 1] = std::move(added);
    ++Count;
    UpdateNameList();
    return true;
}

bool TLayerCtrl::Delete(int32_t i) {
    if (i < 0 || i >= Count) return false;
    // Shifts the records above i down one; the vacated last record is reset so old data does not
    // linger beyond Count.
    for (int32_t n = i; n + 1 < Count; ++n) Layers[n] = std::move(Layers[n + 1]);
    Layers[Count - 1] = TLayerInfo{};
    --Count;
    UpdateNameList();
    return true;
}

bool TLayerCtrl::SwapWithNext(int32_t i) {
    // Count - 1 is the last valid i; for example with Count 3 only 0 and 1 can swap with the next.
    if (i < 0 || i >= Count - 1) return false;
    std::swap(Layers[i], Layers[i + 1]);
    UpdateNameList();
    return true;
}

bool TLayerCtrl::SwapWithPrevious(int32_t i) {
    if (i < 1 || i >= Count) return false;
    std::swap(Layers[i], Layers[i - 1]);
    UpdateNameList();
    return true;
}

std::string TLayerCtrl::GetSectionName(int32_t n, int32_t field) {
    // For example n 3 and lfLeft give Layer.3.Left.
    std::string key = kLayerKeyPrefix + plat::IntToStr(n);
    if (field < 0 || field >= static_cast<int32_t>(kFieldKeys.size())) {
        plat::Dialogs().MessageDlg(plat::J("Layer Section が不正です\nfail from TLayerCtrl::GetSectionName()"),
                                   plat::MsgKind::Error, plat::mbOK);
        return key;
    }
    return key + kFieldKeys[static_cast<size_t>(field)];
}

const std::string& TLayerCtrl::DuplicateNameMessage() {
    static const std::string text = plat::J("レイヤー名が重複しています");
    return text;
}

void TLayerCtrl::ReadLayer(int32_t n) {
    TLayerInfo& layer = Layers[n];
    layer.Name = File->ReadString(kLayerListHead, GetSectionName(n, lfLayerName), kDefaultLayerName);
    layer.FileName = File->ReadString(kLayerListHead, GetSectionName(n, lfFileName), "");
    layer.Attr = File->ReadBool(kLayerListHead, GetSectionName(n, lfAttr), false);
    layer.Left = File->ReadInteger(kLayerListHead, GetSectionName(n, lfLeft), 0);
    layer.Top = File->ReadInteger(kLayerListHead, GetSectionName(n, lfTop), 0);
}

void TLayerCtrl::WriteLayer(int32_t n) {
    const TLayerInfo& layer = Layers[n];
    File->WriteString(kLayerListHead, GetSectionName(n, lfLayerName), layer.Name);
    File->WriteString(kLayerListHead, GetSectionName(n, lfFileName), layer.FileName);
    File->WriteBool(kLayerListHead, GetSectionName(n, lfAttr), layer.Attr);
    File->WriteInteger(kLayerListHead, GetSectionName(n, lfLeft), layer.Left);
    File->WriteInteger(kLayerListHead, GetSectionName(n, lfTop), layer.Top);
}

int32_t TLayerCtrl::ReadLayerCount() {
    // Without a document there is only the background layer. A count beyond the table cannot
    // come from the editor; keep it inside so no read or write runs past the 32 records.
    const int32_t count = File ? File->ReadInteger(kLayerListHead, kLayerCountKey, 1) : 1;
    return std::clamp(count, 0, kMaxLayers);
}

void TLayerCtrl::WriteLayerCount() { File->WriteInteger(kLayerListHead, kLayerCountKey, Count); }

void TLayerCtrl::UpdateNameList() {
    NameList.Clear();
    // Walks from the top record down; for example Count 3 lists layers 2, 1 and 0 in that order,
    // so entry 0 of NameList is the top layer.
    for (int32_t n = Count - 1; n >= 0; --n) NameList.Add(Layers[n].Name);
}

TLayerInfo TLayerCtrl::BackgroundLayer() {
    TLayerInfo layer;
    layer.Name = cmdkeys::BackgroundLayerName();
    // Attr true marks the background as a system layer, so the editor refuses to delete it.
    layer.Attr = true;
    return layer;
}

}  // namespace core
