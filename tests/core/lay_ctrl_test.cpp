/*
 * Tests TLayerCtrl, which keeps a table of at most 32 layer records that it reads from and writes
 * to the LayerList head block of a TZorbelFile. Each test builds a small document in memory and
 * attaches it with SetFile, which leaves the stored layers loaded. It then edits the table through
 * InsertAfter, Delete and the swaps, calls Save, and often reloads to compare. Slot 0 always holds
 * the background record, which is never read from or written to the block. NameList lists names
 * from the top layer down to the background. The helpers convert between UTF-8 test text and the
 * document's strings with sj and plat::ToUtf8.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/cmd_keys.h"
#include "core/lay_ctrl.h"
#include "core/zorbel_file.h"
#include "platform/testing/doubles.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/streams.h"
#include "testutil.h"

using namespace core;
using testutil::sj;

namespace {

// A document whose LayerList block holds the given lines (UTF-8); no block when there are none.
std::unique_ptr<TZorbelFile> Document(const std::vector<std::string>& layerList) {
    plat::TStringList lines;
    lines.Add("///");
    // With no lines the head block is left out entirely, which is not the same as an empty block.
    if (!layerList.empty()) {
        lines.Add(TZorbelFile::MakeTag(kLineHeadStart, kLayerListHead));
        for (const auto& line : layerList) lines.Add(sj(line));
        lines.Add(TZorbelFile::MakeTag(kLineHeadEnd, ""));
    }
    lines.Add(TZorbelFile::MakeTag(kLineBookStart, "b"));
    lines.Add(TZorbelFile::MakeTag(kLinePageStart, "p"));
    lines.Add(TZorbelFile::MakeTag(kLinePageEnd, ""));
    lines.Add(TZorbelFile::MakeTag(kLineBookEnd, ""));
    // The lines are written to a memory stream and loaded back, so the document is parsed the way
    // any stream-loaded one is.
    plat::TMemoryStream stream;
    lines.SaveToStream(stream);
    auto doc = std::make_unique<TZorbelFile>();
    doc->LoadFromStream(stream);
    return doc;
}

// The body of the LayerList block.
std::vector<std::string> LayerListLines(TZorbelFile& doc) {
    int32_t start = 0, end = 0;
    // FindHead gives the indexes of the block's start and end tag lines. Only the lines between
    // them are returned, and a missing block gives an empty vector.
    if (!doc.FindHead(kLayerListHead, start, end)) return {};
    std::vector<std::string> body;
    for (int32_t i = start + 1; i < end; ++i) body.push_back(plat::ToUtf8(doc.Lines[i]));
    return body;
}

// Returns NameList in its own order: top layer first, background last.
std::vector<std::string> Names(const TLayerCtrl& layers) {
    std::vector<std::string> names;
    for (const auto& name : layers.NameList.Lines()) names.push_back(plat::ToUtf8(name));
    return names;
}

// Only the name is set; FileName, Attr, Left and Top keep TLayerInfo's defaults.
TLayerInfo User(const std::string& utf8Name) {
    TLayerInfo layer;
    layer.Name = sj(utf8Name);
    return layer;
}

// The record that slot 0 always holds. Initialiser order is Name, FileName, Attr, Left, Top, as
// the saved keys in SaveWritesTheCountAndFiveKeysPerLayer show.
const TLayerInfo& Background() {
    static const TLayerInfo layer{sj("背景レイヤー"), "", true, 0, 0};
    return layer;
}

}  // namespace

TEST(LayerCtrl, ADocumentWithoutLayersHasTheBackgroundOnly) {
    auto doc = Document({});
    TLayerCtrl layers;
    layers.SetFile(doc.get());
    EXPECT_EQ(layers.Count, 1);
    EXPECT_EQ(layers.GetItem(0), Background());
    EXPECT_EQ(Names(layers), (std::vector<std::string>{"背景レイヤー"}));
    EXPECT_TRUE(layers.Exists(sj("背景レイヤー")));
    EXPECT_FALSE(layers.Exists(sj("テキストレイヤー")));  // the player's own layer is not a definition
    // cmdkeys gives the same strings, so the name the table reserves for the background equals
    // BackgroundLayerName().
    EXPECT_EQ(cmdkeys::BackgroundLayerName(), sj("背景レイヤー"));
    EXPECT_EQ(cmdkeys::TextLayerName(), sj("テキストレイヤー"));
}

TEST(LayerCtrl, LoadReadsStoredLayersWithTheirDefaultsAndKeepsLayer0Reserved) {
    auto doc = Document({
        "LayerCount=4",
        "Layer.0.LayerName=偽の背景",  // layer 0 is never read
        "Layer.0.Attr=0",
        "Layer.1.LayerName=立ち絵",
        "Layer.1.FileName=chara.png",
        "Layer.1.Attr=1",
        "Layer.1.Left=-20",
        "Layer.1.Top=35",
        "Layer.3.FileName=x.png",
        "layer.3.LayerName=lower case keys do not match",
        "Layer.4.LayerName=beyond the count",
    });
    TLayerCtrl layers;
    layers.SetFile(doc.get());
    // Layer 2 has no keys and layer 3 has only a file name, so missing names default to "noname",
    // Attr to false and positions to 0. Keys match case-sensitively, so the lower-case line is
    // ignored. Layer.4 lies past LayerCount=4, so slot 4 stays a default TLayerInfo.
    ASSERT_EQ(layers.Count, 4);
    EXPECT_EQ(layers.GetItem(0), Background());
    EXPECT_EQ(layers.GetItem(1), (TLayerInfo{sj("立ち絵"), "chara.png", true, -20, 35}));
    EXPECT_EQ(layers.GetItem(2), (TLayerInfo{"noname", "", false, 0, 0}));
    EXPECT_EQ(layers.GetItem(3), (TLayerInfo{"noname", "x.png", false, 0, 0}));
    EXPECT_EQ(layers.GetItem(4), TLayerInfo{});
    // Top-down: slots 3 and 2, then 1, then the background.
    EXPECT_EQ(Names(layers), (std::vector<std::string>{"noname", "noname", "立ち絵", "背景レイヤー"}));
}

TEST(LayerCtrl, LoadKeepsTheCountWithinTheTable) {
    std::vector<std::string> many{"LayerCount=40"};
    for (int n = 1; n <= 40; ++n) many.push_back("Layer." + std::to_string(n) + ".LayerName=L" + std::to_string(n));
    // Each case gives the Count and NameList size after loading. 40 is cut to 32; 0 or a negative
    // count gives 0 and no names, yet slot 0 still holds the background. An unreadable or missing
    // count gives 1.
    struct Case {
        std::vector<std::string> block;
        int32_t count;
        size_t names;
    } cases[] = {
        {many, 32, 32},
        {{"LayerCount=0"}, 0, 0},
        {{"LayerCount=-3", "Layer.1.LayerName=A"}, 0, 0},
        {{"LayerCount=two"}, 1, 1},
        {{"Layer.1.LayerName=A"}, 1, 1},
    };
    for (const auto& c : cases) {
        auto doc = Document(c.block);
        TLayerCtrl layers;
        layers.SetFile(doc.get());
        // c.block[0] is the first line of the block, which names the failing case.
        EXPECT_EQ(layers.Count, c.count) << c.block[0];
        EXPECT_EQ(layers.NameList.Count(), static_cast<int>(c.names)) << c.block[0];
        EXPECT_EQ(layers.GetItem(0), Background()) << c.block[0];
    }
    // With the count cut to 32, layers 32 to 40 are never read. Slot 31 is the top, and the full
    // table refuses even an otherwise valid insert.
    auto doc = Document(many);
    TLayerCtrl layers;
    layers.SetFile(doc.get());
    EXPECT_EQ(layers.GetItem(31).Name, "L31");
    EXPECT_EQ(layers.NameList[0], "L31");
    EXPECT_FALSE(layers.InsertAfter(30, User("L32")));
}

TEST(LayerCtrl, SaveWritesTheCountAndFiveKeysPerLayer) {
    auto doc = Document({"LayerCount=2", "Layer.1.LayerName=A", "Layer.1.Top=7", "Other=kept"});
    TLayerCtrl layers;
    layers.SetFile(doc.get());
    // Inserting after the top (index 1 of Count 2) puts the new record in slot 2. GetItem returns
    // a reference, so setting Attr changes the stored record.
    ASSERT_TRUE(layers.InsertAfter(1, TLayerInfo{sj("文字"), "w.png", false, 3, -4}));
    layers.GetItem(1).Attr = true;
    ASSERT_TRUE(layers.Save());
    // Existing keys are rewritten in place: Layer.1.Top keeps its line with 7, and the unrelated
    // Other key stays. Keys missing from the block are appended at its end in field order. Layer 0
    // is never written, so Count 3 yields keys for layers 1 and 2 only.
    EXPECT_EQ(LayerListLines(*doc), (std::vector<std::string>{
                                        "LayerCount=3",
                                        "Layer.1.LayerName=A",
                                        "Layer.1.Top=7",
                                        "Other=kept",
                                        "Layer.1.FileName=",
                                        "Layer.1.Attr=1",
                                        "Layer.1.Left=0",
                                        "Layer.2.LayerName=文字",
                                        "Layer.2.FileName=w.png",
                                        "Layer.2.Attr=0",
                                        "Layer.2.Left=3",
                                        "Layer.2.Top=-4",
                                    }));
    // Reloading the same document must give the same table, unused slots included, and the same
    // name order.
    TLayerCtrl reloaded;
    reloaded.SetFile(doc.get());
    EXPECT_EQ(reloaded.Count, 3);
    EXPECT_EQ(reloaded.Layers, layers.Layers);
    EXPECT_EQ(reloaded.NameList, layers.NameList);
}

TEST(LayerCtrl, SaveCreatesTheBlockForADocumentWithoutOne) {
    auto doc = Document({});
    TLayerCtrl layers;
    layers.SetFile(doc.get());
    ASSERT_TRUE(layers.Save());
    // The background alone makes Count 1 but has no keys of its own.
    EXPECT_EQ(LayerListLines(*doc), (std::vector<std::string>{"LayerCount=1"}));
}

TEST(LayerCtrl, DuplicateNamesAreRefusedAndNothingIsWritten) {
    const std::vector<std::vector<std::string>> duplicates{
        {"A", "B", "A"},
        {"背景レイヤー"},  // the background's name is taken
    };
    for (const auto& names : duplicates) {
        auto doc = Document({"LayerCount=1"});
        TLayerCtrl layers;
        layers.SetFile(doc.get());
        // Each name goes above the current top. InsertAfter accepts duplicates; only Save checks
        // for them.
        for (const auto& name : names) ASSERT_TRUE(layers.InsertAfter(layers.Count - 1, User(name)));
        // A refused Save must leave the document lines equal to this snapshot.
        const plat::TStringList before = doc->Lines;
        EXPECT_FALSE(layers.Save()) << names[0];
        EXPECT_EQ(doc->Lines, before);
    }
    EXPECT_EQ(TLayerCtrl::DuplicateNameMessage(), sj("レイヤー名が重複しています"));

    // Names compare exactly: letter case makes them different.
    auto doc = Document({});
    TLayerCtrl layers;
    layers.SetFile(doc.get());
    ASSERT_TRUE(layers.InsertAfter(0, User("a")));
    ASSERT_TRUE(layers.InsertAfter(1, User("A")));
    // Save succeeds, so "a" and "A" count as distinct names.
    EXPECT_TRUE(layers.Save());
    EXPECT_FALSE(layers.Exists("b"));
    EXPECT_TRUE(layers.Exists("a"));
}

TEST(LayerCtrl, ThirtyTwoLayersAtMost) {
    auto doc = Document({});
    TLayerCtrl layers;
    layers.SetFile(doc.get());
    // Inserting after n-1 puts Ln in slot n, so the loop ends with 31 user layers plus the
    // background, 32 in all.
    for (int n = 1; n < kMaxLayers; ++n) ASSERT_TRUE(layers.InsertAfter(n - 1, User("L" + std::to_string(n))));
    ASSERT_EQ(layers.Count, 32);
    // A full table refuses an insert at any position, and Count stays 32.
    EXPECT_FALSE(layers.InsertAfter(0, User("extra")));
    EXPECT_FALSE(layers.InsertAfter(31, User("extra")));
    EXPECT_EQ(layers.Count, 32);
    ASSERT_TRUE(layers.Save());
    // ReadString with an empty default returns the saved LayerCount as text.
    EXPECT_EQ(doc->ReadString(kLayerListHead, kLayerCountKey, ""), "32");

    TLayerCtrl reloaded;
    reloaded.SetFile(doc.get());
    EXPECT_EQ(reloaded.Count, 32);
    // The top layer is back in the last slot and first in NameList; the background is last in
    // NameList.
    EXPECT_EQ(reloaded.GetItem(31).Name, "L31");
    EXPECT_EQ(reloaded.NameList[0], "L31");
    EXPECT_EQ(reloaded.NameList[31], sj("背景レイヤー"));
}

TEST(LayerCtrl, InsertDeleteAndSwapsMoveWholeRecords) {
    auto doc = Document({});
    TLayerCtrl layers;
    layers.SetFile(doc.get());
    ASSERT_TRUE(layers.InsertAfter(0, User("A")));
    // Inserting again after slot 0 puts C in slot 1 and shifts A up to slot 2. NameList still
    // shows A first because it is top-down.
    ASSERT_TRUE(layers.InsertAfter(0, TLayerInfo{"C", "c.png", false, 1, 2}));
    EXPECT_EQ(Names(layers), (std::vector<std::string>{"A", "C", "背景レイヤー"}));
    EXPECT_EQ(layers.GetItem(1).FileName, "c.png");

    // SwapWithNext(1) and SwapWithPrevious(2) both exchange slots 1 and 2. The whole record, file
    // name and position included, moves with the name.
    ASSERT_TRUE(layers.SwapWithNext(1));
    EXPECT_EQ(Names(layers), (std::vector<std::string>{"C", "A", "背景レイヤー"}));
    ASSERT_TRUE(layers.SwapWithPrevious(2));
    EXPECT_EQ(Names(layers), (std::vector<std::string>{"A", "C", "背景レイヤー"}));
    EXPECT_EQ(layers.GetItem(1), (TLayerInfo{"C", "c.png", false, 1, 2}));

    // Delete(1) shifts A down to slot 1 and leaves the vacated slot 2 as a default record.
    ASSERT_TRUE(layers.Delete(1));
    EXPECT_EQ(layers.Count, 2);
    EXPECT_EQ(Names(layers), (std::vector<std::string>{"A", "背景レイヤー"}));
    EXPECT_EQ(layers.GetItem(2), TLayerInfo{});
}

TEST(LayerCtrl, InsertingACopyOfOneOfItsOwnRecordsKeepsTheCopy) {
    auto doc = Document({});
    TLayerCtrl layers;
    layers.SetFile(doc.get());
    ASSERT_TRUE(layers.InsertAfter(0, TLayerInfo{"A", "a.png", false, 5, 6}));
    // The record passed is the one the insertion shifts up.
    ASSERT_TRUE(layers.InsertAfter(0, layers.GetItem(1)));
    // Both slots hold A's values, so the inserted value survives the shift of the slot it came
    // from.
    EXPECT_EQ(layers.GetItem(1), (TLayerInfo{"A", "a.png", false, 5, 6}));
    EXPECT_EQ(layers.GetItem(2), (TLayerInfo{"A", "a.png", false, 5, 6}));
}

TEST(LayerCtrl, IndexesOutsideTheLayersInUseAreRefused) {
    auto doc = Document({"LayerCount=3", "Layer.1.LayerName=A", "Layer.2.LayerName=B"});
    TLayerCtrl layers;
    layers.SetFile(doc.get());
    const auto before = layers.Layers;
    const plat::TStringList names = layers.NameList;
    // Each call runs while the cases array is initialised, and a braced list evaluates left to
    // right, so the calls happen in the order listed. With Count 3, each index lies outside the
    // layers in use or has no neighbour among them, the int32_t extremes included.
    struct Case {
        const char* what;
        bool result;
    } cases[] = {
        {"InsertAfter(-1)", layers.InsertAfter(-1, User("X"))},
        {"InsertAfter(3)", layers.InsertAfter(3, User("X"))},
        {"InsertAfter(31)", layers.InsertAfter(31, User("X"))},
        {"Delete(-1)", layers.Delete(-1)},
        {"Delete(3)", layers.Delete(3)},
        {"Delete(31)", layers.Delete(31)},
        {"SwapWithNext(-1)", layers.SwapWithNext(-1)},
        {"SwapWithNext(2)", layers.SwapWithNext(2)},
        {"SwapWithNext(31)", layers.SwapWithNext(31)},
        {"SwapWithNext(INT32_MAX)", layers.SwapWithNext(INT32_MAX)},
        {"InsertAfter(INT32_MAX)", layers.InsertAfter(INT32_MAX, User("X"))},
        {"Delete(INT32_MIN)", layers.Delete(INT32_MIN)},
        {"SwapWithPrevious(INT32_MIN)", layers.SwapWithPrevious(INT32_MIN)},
        {"SwapWithPrevious(0)", layers.SwapWithPrevious(0)},
        {"SwapWithPrevious(3)", layers.SwapWithPrevious(3)},
        {"SwapWithPrevious(32)", layers.SwapWithPrevious(32)},
    };
    // A refused call must leave Count, the table and NameList untouched.
    for (const auto& c : cases) EXPECT_FALSE(c.result) << c.what;
    EXPECT_EQ(layers.Count, 3);
    EXPECT_EQ(layers.Layers, before);
    EXPECT_EQ(layers.NameList, names);
}

TEST(LayerCtrl, SavingAfterADeleteLeavesTheOldTopKeysUnread) {
    auto doc = Document({"LayerCount=3", "Layer.1.LayerName=A", "Layer.2.LayerName=B"});
    TLayerCtrl layers;
    layers.SetFile(doc.get());
    // Deleting A moves B down to slot 1 and makes Count 2.
    ASSERT_TRUE(layers.Delete(1));
    ASSERT_TRUE(layers.Save());
    // Save rewrites Layer.1 with B but leaves the old Layer.2 keys, also B, in the block. Load
    // skips them only because LayerCount=2 stops it before layer 2.
    EXPECT_EQ(doc->ReadString(kLayerListHead, kLayerCountKey, ""), "2");
    EXPECT_EQ(doc->ReadString(kLayerListHead, TLayerCtrl::GetSectionName(1, lfLayerName), ""), "B");
    EXPECT_EQ(doc->ReadString(kLayerListHead, TLayerCtrl::GetSectionName(2, lfLayerName), ""), "B");
    // Load rereads the attached document, and the result shows the stale Layer.2 keys are not
    // picked up.
    layers.Load();
    EXPECT_EQ(Names(layers), (std::vector<std::string>{"B", "背景レイヤー"}));
}

TEST(LayerCtrl, AnUnknownFieldGivesTheBareLayerKeyAndAnErrorBox) {
    // The scripted dialogs collect in boxes the message boxes shown during the test, so the error
    // raised by GetSectionName can be checked.
    plat::ScriptedDialogs dialogs;
    // A known field gives "Layer.<index>.<field>". 5 is not a field value, so only "Layer.3" comes
    // back and one error box is shown.
    EXPECT_EQ(TLayerCtrl::GetSectionName(12, lfTop), "Layer.12.Top");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(TLayerCtrl::GetSectionName(3, 5), "Layer.3");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, plat::MsgKind::Error);
    EXPECT_EQ(dialogs.boxes[0].text, sj("Layer Section が不正です\nfail from TLayerCtrl::GetSectionName()"));
}

TEST(LayerCtrl, WithoutADocumentThereIsTheBackgroundAndNothingToSave) {
    // With no document attached, Count starts at 0. Load still puts the background in slot 0 and
    // makes Count 1, but Save has nowhere to write and returns false.
    TLayerCtrl layers;
    EXPECT_EQ(layers.Count, 0);
    layers.Load();
    EXPECT_EQ(layers.Count, 1);
    EXPECT_EQ(layers.GetItem(0), Background());
    EXPECT_FALSE(layers.Save());
}
