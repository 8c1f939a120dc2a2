// links: zeditor
// The document controller: open with its questions, the stamps of a save, a save that fails
// part-way, the data folder and the names it resolves or imports, pictures and plug-ins, and
// the names the document format can hold.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/head_keys.h"
#include "editor/Oqy_ctrl.h"
#include "editor_testing.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/streams.h"
#include "testutil.h"

namespace fs = std::filesystem;
namespace hk = core::headkeys;
using editor::TZorbelCtrl;
using testutil::sj;

namespace {

std::string Key(TZorbelCtrl& ctrl, const char* key) { return ctrl.File->ReadString(hk::kZorbel, key, "<none>"); }

// The keys of head block "Zorbel" in file order.
std::vector<std::string> ZorbelKeys(TZorbelCtrl& ctrl) {
    plat::TStringList keys;
    // GetHeadKeys fills the list in the order the keys stand in the file, which lets the save test
    // check where the stamped keys were appended.
    ctrl.File->GetHeadKeys(hk::kZorbel, keys);
    return keys.Lines();
}

// A stream that takes the first half of what it is given and then reports a full disk.
class FullDiskStream : public plat::TFileStream {
public:
    // Create mode makes or truncates the file at the path Save hands out, so the test still leaves
    // a real file behind that Save has to deal with.
    explicit FullDiskStream(const fs::path& path) : TFileStream(path, plat::FileMode::Create) {}
    // Each call passes on only half the bytes, rounded down (100 asked gives 50 written), sets
    // errno to ENOSPC and returns the short count; the save test expects Save to throw EWriteError
    // when it writes through this stream.
    int64_t Write(const void* buffer, int64_t count) override {
        const int64_t written = TFileStream::Write(buffer, count / 2);
        errno = ENOSPC;
        return written;
    }
};

// Counts how often the plug-ins are opened.
class CountingPlugIns : public core::TSusiePlugIn {
public:
    // Returns 0 and records each mask, so the size of masks is the number of times the plug-ins
    // were opened.
    int OpenPlugIn(const fs::path& mask) override {
        masks.push_back(mask);
        return 0;
    }
    std::vector<fs::path> masks;
};

// Expected box texts. The not-found text is a suffix: the box shows the document's path followed
// by it.
const char kNotFound[] = "が見つかりません";
const char kHeaderQuestion[] = "ファイルのヘッダIDが違います。\n\n読み込みを中止してください。\n無理に読み込むと異常動作することがあります。";
const char kTypeQuestion[] = "ファイルタイプが違います。\nこのファイルは正常に編集できないかもしれません";
const char kVersionQuestion[] = "このファイルには現バージョンで編集できない\nコマンドが含まれている可能性があります\n最新版のQuilleryを入手することをおすすめします";

}  // namespace

TEST(ZorbelCtrl, NewDocumentHasNoFoldersAndFindsNothing) {
    edtest::Services services;
    testutil::TempDir dir;
    testutil::WriteFileBytes(dir / "pic.png", "x");
    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path());
    TZorbelCtrl ctrl(dir.path());
    // New gives the controller a new, unsaved document with no folder, which is the state this
    // test checks.
    ctrl.New();
    EXPECT_EQ(ctrl.FileName, editor::kNewFile);
    EXPECT_TRUE(ctrl.IsNewFile());
    EXPECT_TRUE(ctrl.DocumentFolder.empty());
    EXPECT_TRUE(ctrl.DataFolder.empty());
    // Not looked up relative to the current folder, where a file of that name stands.
    EXPECT_TRUE(ctrl.FindDataFile("pic.png").empty());
    // Restored before the remaining steps so that later tests in the same process resolve paths
    // from the usual folder.
    fs::current_path(cwd);
    // An unsaved document has no folder to copy into, so the import returns an empty name and
    // shows one warning asking for a save first.
    EXPECT_EQ(ctrl.ImportDataFile(dir / "pic.png"), "");
    EXPECT_EQ(services.Texts(), std::vector<std::string>{"この機能を使うためには\nファイルを一度セーブする必要があります"});
    EXPECT_EQ(services.dialogs.boxes[0].kind, plat::MsgKind::Warning);
}

TEST(ZorbelCtrl, OpenAsksItsQuestionsAndAbortChangesNothingOrEndsTheProgram) {
    struct Case {
        const char* what;
        std::optional<std::vector<std::string>> lines;  // none: no file at all
        std::vector<int> answers;
        std::vector<std::string> questions;  // box texts in order (a missing file: its suffix)
        bool opened;
        bool terminated;
    };
    const std::vector<std::string> plain = {"FileType=QY3", "CommandVersion=19"};
    // The first line is not the header, so the header question comes first. No FileType key
    // follows, so ignoring it leads on to the type question.
    const std::vector<std::string> noHeader = {"no header", "<Book=\"b\">", "<Book End>"};
    const Case cases[] = {
        {"missing file", std::nullopt, {}, {kNotFound}, false, false},
        {"current document", edtest::Document(plain), {}, {}, true, false},
        {"no command version is version 19", edtest::Document({"FileType=QY3"}), {}, {}, true, false},
        {"header, abort", noHeader, {plat::mrAbort}, {kHeaderQuestion}, false, false},
        {"header, ignore, then the type", noHeader, {plat::mrIgnore, plat::mrIgnore}, {kHeaderQuestion, kTypeQuestion}, true, false},
        {"no file type, ignore", edtest::Document({"CommandVersion=19"}), {plat::mrIgnore}, {kTypeQuestion}, true, false},
        {"other file type, abort", edtest::Document({"FileType=QY2"}), {plat::mrAbort}, {kTypeQuestion}, false, true},
        {"version 20, ignore", edtest::Document({"FileType=QY3", "CommandVersion=20"}), {plat::mrIgnore}, {kVersionQuestion}, true, false},
        {"version 20, abort", edtest::Document({"FileType=QY3", "CommandVersion=20"}), {plat::mrAbort}, {kVersionQuestion}, false, true},
        {"both, ignore both", edtest::Document({"CommandVersion=25"}), {plat::mrIgnore, plat::mrIgnore}, {kTypeQuestion, kVersionQuestion}, true, false},
    };
    // Each case gets fresh services, so the queued answers and the recorded boxes belong to that
    // case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edtest::Services services;
        // Answers are queued in the order the boxes will ask. "both, ignore both" needs two: one
        // for the missing file type and one for version 25.
        for (int answer : c.answers) services.dialogs.Queue(answer);
        testutil::TempDir dir;
        const fs::path path = dir / "作品 1.zf3";
        if (c.lines) edtest::WriteDocument(path, *c.lines);
        TZorbelCtrl ctrl(dir.path());
        ctrl.New();
        // A title on the previous document shows whether a refused open left it untouched.
        ctrl.File->WriteString(hk::kZorbel, hk::kTitle, "before");
        EXPECT_EQ(ctrl.Open(path), c.opened);
        const std::vector<std::string> texts = services.Texts();
        ASSERT_EQ(texts.size(), c.questions.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            // The missing-file case is matched as path plus suffix, because the box text begins
            // with the path.
            if (c.questions[i] == std::string(kNotFound))
                EXPECT_EQ(texts[i], path.native() + kNotFound);
            else
                EXPECT_EQ(texts[i], c.questions[i]);
            // Every question in the table is an Error box, whichever one it is.
            EXPECT_EQ(services.dialogs.boxes[i].kind, plat::MsgKind::Error);
        }
        // Aborting at the file type or version question ends the program through the pump, while
        // aborting at the header question only refuses the open.
        EXPECT_EQ(services.pump.terminated, c.terminated);
        if (c.opened) {
            EXPECT_EQ(ctrl.FileName, path);
            EXPECT_EQ(ctrl.DocumentFolder, path.parent_path());
            EXPECT_EQ(Key(ctrl, hk::kTitle), "<none>");
        } else if (!c.terminated) {
            EXPECT_TRUE(ctrl.IsNewFile());
            EXPECT_EQ(Key(ctrl, hk::kTitle), "before");
        }
    }
}

TEST(ZorbelCtrl, SaveStampsTheHeadBlock) {
    edtest::Services services;
    testutil::TempDir dir;
    TZorbelCtrl ctrl(dir.path());
    ctrl.New();
    ctrl.File->WriteString(hk::kZorbel, hk::kCopyright, "me");
    const fs::path path = dir / "a.zf3";
    // The first save appends FileType, CommandVersion, ZorbelID, BuildID and AutoExtract after the
    // one key the document already had.
    ctrl.Save(path);
    EXPECT_EQ(ZorbelKeys(ctrl), (std::vector<std::string>{"Copyright", "FileType", "CommandVersion", "ZorbelID",
                                                          "BuildID", "AutoExtract"}));
    const std::string zorbelId = Key(ctrl, hk::kZorbelID);
    const std::string firstBuild = Key(ctrl, hk::kBuildID);
    // Only the first twelve characters of the ZorbelID are compared; the rest is left free.
    EXPECT_EQ(zorbelId.substr(0, 12), "240506070809");
    EXPECT_EQ(Key(ctrl, hk::kAutoExtract), "1");
    // All three values are damaged before a second save. FileType and CommandVersion come back as
    // QY3 and 19, but AutoExtract keeps "0", so it is set only when absent.
    ctrl.File->WriteString(hk::kZorbel, hk::kFileType, "old");
    ctrl.File->WriteString(hk::kZorbel, hk::kCommandVersion, "16");
    ctrl.File->WriteString(hk::kZorbel, hk::kAutoExtract, "0");
    ctrl.Save(path);
    // A second save keeps the ZorbelID but stamps a new BuildID.
    EXPECT_EQ(Key(ctrl, hk::kZorbelID), zorbelId);
    EXPECT_NE(Key(ctrl, hk::kBuildID), firstBuild);
    EXPECT_EQ(Key(ctrl, hk::kFileType), "QY3");
    EXPECT_EQ(Key(ctrl, hk::kCommandVersion), "19");
    EXPECT_EQ(Key(ctrl, hk::kAutoExtract), "0");
    // What is on disk is what the document holds.
    EXPECT_EQ(edtest::Read(path), ctrl.File->Lines.Text());
    EXPECT_EQ(ctrl.FileName, path);
    // An empty ZorbelID counts as missing.
    ctrl.File->WriteString(hk::kZorbel, hk::kZorbelID, "");
    ctrl.Save(path);
    EXPECT_FALSE(Key(ctrl, hk::kZorbelID).empty());
}

TEST(ZorbelCtrl, FailedSaveKeepsTheOldFileAndTheOldName) {
    edtest::Services services;
    testutil::TempDir dir;
    const fs::path path = dir / "a.zf3";
    TZorbelCtrl ctrl(dir.path());
    ctrl.New();
    // A good first save gives the bytes a failed save must leave alone.
    ctrl.Save(path);
    const std::string before = edtest::Read(path);
    ctrl.File->WriteString(hk::kZorbel, hk::kTitle, "changed");
    // From here every save writes through FullDiskStream into the path the controller passes, so
    // each save fails midway.
    ctrl.OpenSaveStream = [](const fs::path& temp) { return std::make_unique<FullDiskStream>(temp); };
    // Covered twice: overwriting the current file, and saving under a new name that must not come
    // into being.
    for (const fs::path& target : {path, fs::path(dir / "elsewhere.zf3")}) {
        SCOPED_TRACE(target.native());
        EXPECT_THROW(ctrl.Save(target), plat::EWriteError);
        // FileName stays the old path, so a later plain save still targets the intact file.
        EXPECT_EQ(ctrl.FileName, path);
        EXPECT_EQ(edtest::Read(path), before);
        EXPECT_FALSE(fs::exists(dir / "elsewhere.zf3"));
    }
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ZorbelCtrl, DataFolderStaysInsideTheWork) {
    struct Case {
        const char* dataDirectory;
        const char* dataFolder;  // relative to the document's folder; "" none
        bool warned;
    };
    const Case cases[] = {
        {"", "", false},
        {"data", "data", false},
        {"data\\", "data/", false},
        {"sub\\data", "sub/data", false},
        {"..\\outside", "", true},
        {"../outside", "", true},
        {"data/../../outside", "", true},
        {"/etc", "", true},
        {"\\etc", "", true},
        {"C:\\data", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataDirectory);
        edtest::Services services;
        testutil::TempDir dir;
        const fs::path path = dir / "work/a.zf3";
        edtest::WriteDocument(path, edtest::Document({"FileType=QY3", std::string("DataDirectory=") + c.dataDirectory}));
        TZorbelCtrl ctrl(dir.path());
        ctrl.New();
        ASSERT_TRUE(ctrl.Open(path));
        EXPECT_EQ(ctrl.DataFolder, *c.dataFolder ? path.parent_path() / c.dataFolder : fs::path());
        EXPECT_EQ(services.dialogs.boxes.size(), c.warned ? 1u : 0u);
        // Opening a document without a data folder afterwards leaves none.
        edtest::WriteDocument(dir / "work/b.zf3", edtest::Document({"FileType=QY3"}));
        ASSERT_TRUE(ctrl.Open(dir / "work/b.zf3"));
        EXPECT_TRUE(ctrl.DataFolder.empty());
    }
}

TEST(ZorbelCtrl, FindDataFileLooksInTheDataFolderThenTheDocumentsFolderAndNeverOutside) {
    edtest::Services services;
    testutil::TempDir dir;
    const fs::path work = dir / "work";
    edtest::WriteDocument(work / "a.zf3", edtest::Document({"FileType=QY3", "DataDirectory=data"}));
    testutil::WriteFileBytes(work / "data/both.png", "d");
    testutil::WriteFileBytes(work / "both.png", "w");
    testutil::WriteFileBytes(work / "only.png", "w");
    testutil::WriteFileBytes(work / "data/sub/deep.png", "d");
    testutil::WriteFileBytes(work / "data/Mixed.PNG", "d");
    testutil::WriteFileBytes(dir / "secret.png", "s");
    TZorbelCtrl ctrl(dir.path());
    ctrl.New();
    ASSERT_TRUE(ctrl.Open(work / "a.zf3"));
    struct Case {
        const char* name;
        fs::path found;  // empty: "No Entry"
    };
    const Case cases[] = {
        {"both.png", work / "data/both.png"},
        {"only.png", work / "only.png"},
        {"sub\\deep.png", work / "data/sub/deep.png"},
        {"mixed.png", work / "data/Mixed.PNG"},
        {"missing.png", {}},
        {"..\\secret.png", {}},
        {"../secret.png", {}},
        {"data\\..\\..\\secret.png", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ctrl.FindDataFile(c.name), c.found);
    }
    // An absolute name is refused even where the file exists.
    std::string absolute;
    // ToWorkName turns the path into the string form document names use; the ASSERT makes sure the
    // conversion itself succeeded before the refusal is checked.
    ASSERT_TRUE(plat::ToWorkName(dir / "secret.png", absolute));
    EXPECT_TRUE(ctrl.FindDataFile(absolute).empty());
}

TEST(ZorbelCtrl, ImportCopiesIntoTheWorkOnlyWhatItCanNameAndReportsFailures) {
    edtest::Services services;
    testutil::TempDir dir;
    const fs::path work = dir / "work";
    edtest::WriteDocument(work / "a.zf3", edtest::Document({"FileType=QY3", "DataDirectory=data"}));
    testutil::WriteFileBytes(dir / "pick/新しい絵.png", "new");
    testutil::WriteFileBytes(dir / "pick/kept.png", "picked");
    testutil::WriteFileBytes(work / "data/kept.png", "already");
    testutil::WriteFileBytes(work / "data/here.png", "here");
    testutil::WriteFileBytes(dir / "pick/josé.png", "x");
    testutil::WriteFileBytes(dir / "pick/a:b.png", "x");
    fs::create_directories(dir / "pick/folder.png");
    TZorbelCtrl ctrl(dir.path());
    ctrl.New();
    ASSERT_TRUE(ctrl.Open(work / "a.zf3"));
    struct Case {
        fs::path source;
        std::string result;   // UTF-8; "" refused or failed
        std::string box;      // the start of the box's text, "" none
    };
    const Case cases[] = {
        {dir / "pick/新しい絵.png", "新しい絵.png", ""},
        {dir / "pick/kept.png", "kept.png", ""},
        {work / "data/here.png", "here.png", ""},
        {dir / "pick/josé.png", "", "ファイル名「"},
        {dir / "pick/a:b.png", "", "ファイル名「"},
        {dir / "pick/missing.png", "", "ファイル「"},
        {dir / "pick/folder.png", "", "ファイル「"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.native());
        // Boxes are cleared per case, so the size check counts only this import's box.
        services.dialogs.boxes.clear();
        EXPECT_EQ(plat::ToUtf8(ctrl.ImportDataFile(c.source)), c.result);
        if (c.box.empty()) {
            EXPECT_TRUE(services.dialogs.boxes.empty());
        } else {
            ASSERT_EQ(services.dialogs.boxes.size(), 1u);
            // rfind with position 0 succeeds only when the text starts with the expected prefix.
            EXPECT_EQ(services.LastText().rfind(c.box, 0), 0u) << services.LastText();
            EXPECT_EQ(services.dialogs.boxes[0].kind, plat::MsgKind::Error);
        }
    }
    EXPECT_EQ(edtest::Read(work / "data/新しい絵.png"), "new");
    EXPECT_EQ(edtest::Read(work / "data/kept.png"), "already");
    EXPECT_FALSE(fs::exists(work / "data/missing.png"));
    EXPECT_FALSE(fs::exists(work / "data/folder.png"));
    // Without a data folder the document's own folder takes the copy; a data folder that does
    // not exist yet is made.
    edtest::WriteDocument(work / "b.zf3", edtest::Document({"FileType=QY3"}));
    ASSERT_TRUE(ctrl.Open(work / "b.zf3"));
    // With no data folder, the copy lands in the document's own folder.
    EXPECT_EQ(ctrl.ImportDataFile(dir / "pick/kept.png"), "kept.png");
    EXPECT_EQ(edtest::Read(work / "kept.png"), "picked");
    edtest::WriteDocument(work / "c.zf3", edtest::Document({"FileType=QY3", "DataDirectory=new\\pictures"}));
    ASSERT_TRUE(ctrl.Open(work / "c.zf3"));
    // The DataDirectory "new\pictures" does not exist yet; the import creates both levels and
    // copies into them.
    EXPECT_EQ(ctrl.ImportDataFile(dir / "pick/kept.png"), "kept.png");
    EXPECT_EQ(edtest::Read(work / "new/pictures/kept.png"), "picked");
}

TEST(ZorbelCtrl, PicturesOpenThePlugInsOnceAndOnlyForOtherFormats) {
    edtest::Services services;
    testutil::TempDir dir;
    const fs::path work = dir / "work";
    edtest::WriteDocument(work / "a.zf3", edtest::Document({"FileType=QY3"}));
    // A 1 x 1 BMP picture, and two files only a plug-in could read.
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::red);
    ASSERT_TRUE(one.save(QString::fromStdString(work / "one.bmp"), "BMP"));
    testutil::WriteFileBytes(work / "one.jpg", "not a picture");
    testutil::WriteFileBytes(work / "two.gif", "not a picture");
    // The registered player path sets the player folder, which is where the plug-in mask below
    // points.
    services.settings.WritePath(editor::kRuntimeGroup, editor::kPlayerPathKey, dir / "runtime/zorbelplay");
    TZorbelCtrl ctrl(dir / "program");
    auto plugins = std::make_unique<CountingPlugIns>();
    // The raw pointer is taken before ownership moves into the controller, so the test can still
    // read the recorded masks.
    CountingPlugIns* counting = plugins.get();
    ctrl.SusiePlugIn = std::move(plugins);
    ASSERT_TRUE(ctrl.Open(work / "a.zf3"));
    core::TVekGraphic picture;
    // A BMP loads without the plug-ins, and missing files fail before any plug-in is opened.
    EXPECT_TRUE(ctrl.LoadImage("one.bmp", picture));
    EXPECT_EQ(picture.GetWidth(), 1);
    EXPECT_FALSE(ctrl.SusieOpen);
    EXPECT_FALSE(ctrl.LoadImage("missing.png", picture));
    EXPECT_FALSE(ctrl.LoadImage("missing.jpg", picture));
    EXPECT_FALSE(ctrl.SusieOpen);
    EXPECT_FALSE(ctrl.LoadImage("one.jpg", picture));
    EXPECT_FALSE(ctrl.LoadImage("two.gif", picture));
    EXPECT_TRUE(ctrl.SusieOpen);
    EXPECT_EQ(counting->masks, std::vector<fs::path>{dir / "runtime/*.spi"});
    EXPECT_EQ(ctrl.PlayerPath, dir / "runtime/zorbelplay");
}

TEST(ZorbelCtrl, PlugInsAreSoughtBesideTheEditorWhenNoPlayerIsRegistered) {
    edtest::Services services;
    TZorbelCtrl ctrl("/opt/quillery");
    // With no player registered, PlayerPath stays empty and the plug-in folder falls back to the
    // folder given to the constructor.
    EXPECT_TRUE(ctrl.PlayerPath.empty());
    EXPECT_EQ(ctrl.PlayerFolder, fs::path("/opt/quillery"));
}

TEST(DocumentNames, OnlyNamesTheFormatCanHoldAreTaken) {
    struct Case {
        const char* typed;  // UTF-8
        bool taken;
    };
    const Case cases[] = {
        {"スタートブック", true},
        {"Book 1", true},
        {"～①Ⅹ髙", true},  // code page 932's own characters, NEC and IBM rows included
        {"Ⅻ", false},      // a Roman numeral code page 932 lacks
        {"a=b", true},
        {"<a", true},
        {"", false},
        {"a\"b", false},
        {"a>b", false},
        {"a/b", false},
        {"a:b", false},
        {"a\tb", false},
        {"josé", false},
        {"📁", false},
    };
    // Every name is checked both as a book name and as a page name; the refusal box must mention
    // which kind it was.
    for (const editor::TNameKind kind : {editor::TNameKind::Book, editor::TNameKind::Page}) {
        const std::string what = kind == editor::TNameKind::Book ? "ブック名" : "ページ名";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + " as " + what);
            edtest::Services services;
            // The preset value is checked only for accepted names, where it must be replaced by sj
            // of the typed text.
            std::string name = "unchanged";
            EXPECT_EQ(editor::CheckDocumentName(kind, QString::fromUtf8(c.typed), name), c.taken);
            if (c.taken) {
                EXPECT_EQ(name, sj(c.typed));
                EXPECT_TRUE(services.dialogs.boxes.empty());
            } else {
                ASSERT_EQ(services.dialogs.boxes.size(), 1u);
                // The box text has to contain the kind's word, so a book refusal and a page
                // refusal can be told apart.
                EXPECT_NE(services.LastText().find(what), std::string::npos) << services.LastText();
                EXPECT_EQ(services.dialogs.boxes[0].kind, plat::MsgKind::Error);
            }
        }
    }
}
