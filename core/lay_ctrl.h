// The document's layer definitions (head block "LayerList"): up to 32 named layers stacked over
// the fixed background layer 0, which is never stored. The editor's layers dialog edits them and
// its command dialogs list their names; the player builds its screen layers from them.
#ifndef CORE_LAY_CTRL_H
#define CORE_LAY_CTRL_H

#include <array>
#include <cstdint>
#include <string>

#include "core/head_keys.h"
#include "platform/strings.h"

namespace core {

class TZorbelFile;

// The background layer included.
constexpr int32_t kMaxLayers = 32;

inline constexpr const char* kLayerListHead = headkeys::kLayerList;
inline constexpr char kLayerCountKey[] = "LayerCount";

struct TLayerInfo {
    std::string Name;
    std::string FileName;
    bool Attr = false;  // a system layer: the editor refuses to delete it
    int32_t Left = 0;
    int32_t Top = 0;
    bool operator==(const TLayerInfo&) const = default;
};

// The five stored fields of a layer, in key order.
enum TLayerField : int32_t { lfLayerName = 0, lfFileName, lfAttr, lfLeft, lfTop };

class TLayerCtrl {
public:
    TLayerCtrl() = default;
    TLayerCtrl(const TLayerCtrl&) = delete;
    TLayerCtrl& operator=(const TLayerCtrl&) = delete;

    // Assigns the document (not owned) and loads its layers.
    void SetFile(TZorbelFile* file);
    // Count from LayerCount (default 1, kept within 0 to 32), the stored layers, the background.
    void Load();
    // False, writing nothing, when two layers have the same name (DuplicateNameMessage is the
    // caller's report) or there is no document.
    bool Save();
    bool Exists(const std::string& name) const;
    // The record of layer i (0 to 31), for reading and editing in place.
    TLayerInfo& GetItem(int32_t i);
    const TLayerInfo& GetItem(int32_t i) const;
    // Index operations refuse an index outside the layers in use and change nothing then.
    bool InsertAfter(int32_t i, const TLayerInfo& layer);
    bool Delete(int32_t i);
    bool SwapWithNext(int32_t i);
    bool SwapWithPrevious(int32_t i);

    // "Layer." + n + the field's key; an unknown field shows an error box and gives "Layer." + n.
    static std::string GetSectionName(int32_t n, int32_t field);
    static const std::string& DuplicateNameMessage();  // "レイヤー名が重複しています"

    TZorbelFile* File = nullptr;
    int32_t Count = 0;
    std::array<TLayerInfo, kMaxLayers> Layers{};
    // Names of layers Count - 1 down to 0, the top layer first.
    plat::TStringList NameList;

private:
    void ReadLayer(int32_t n);
    void WriteLayer(int32_t n);
    int32_t ReadLayerCount();
    void WriteLayerCount();
    void UpdateNameList();
    static TLayerInfo BackgroundLayer();
};

}  // namespace core

#endif
