// links: zplayer
// Save files and settings as the player meets them: a full save made at a wait inside a
// keep-called page and loaded by a player built anew; value files and the settings file;
// file names from the work that must stay in the data folder; damaged and hostile saves, which
// are refused whole while the play goes on; writes that fail and keep the old file.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "core/archive/sfileex.h"
#include "core/archive/sfileex_stream.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "platform/testing/doubles.h"
#include "player/Rtm_main.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testutil::sj;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Wraps lines in a page block. Nothing is added between lines and the closing tag, so lines must
// already end in CRLF.
std::string Page(const std::string& name, const std::string& lines) {
    return "<Page=\"" + name + "\">\r\n" + lines + "<Page End>\r\n";
}
// Same shape for a book, whose body is one or more Page blocks joined end to end.
std::string Book(const std::string& name, const std::string& pages) {
    return "<Book=\"" + name + "\">\r\n" + pages + "<Book End>\r\n";
}
// Builds one SaveCtrl command: the keys in more come first, then the Command key, then the
// @SaveCtrl line that runs them. Commands such as Close pass more empty.
std::string SaveCtrl(const std::string& command, const std::string& more) {
    return more + "SaveCtrl.Command=" + command + "\r\n@SaveCtrl\r\n";
}

// Writes the entries in the order given, under the given id. Each ASSERT returns from this void
// helper at the first failed step, so the calling test goes on and then fails on the missing or
// short file.
void WriteArchive(const fs::path& path, const char* id, const Entries& entries) {
    core::SatchelWriter writer;
    core::SFileEx_InitWriter(writer);
    core::SFileEx_SetId(writer, id);
    ASSERT_EQ(core::SFileEx_CreateWriter(writer, path), 1);
    for (const auto& [name, data] : entries) {
        ASSERT_EQ(core::SFileEx_BeginEntry(writer, name), 1);
        core::SFileEx_WriteEntry(data.data(), 1, data.size(), writer);
        ASSERT_EQ(core::SFileEx_EndEntry(writer), 1);
    }
    ASSERT_EQ(core::SFileEx_FileSatchel_End(writer), 1);
}

// Every entry of an archive in order, read whole; empty when it does not open.
Entries ReadArchive(const fs::path& path) {
    Entries entries;
    core::SatchelReader reader;
    if (!core::SFileEx_OpenReader(path, reader)) return entries;
    // Reads by index up to reader.Count. A failed read is reported, but the entry is still added
    // with whatever the stream holds, so the count stays right.
    for (int i = 0; i < reader.Count; ++i) {
        plat::TMemoryStream stream;
        EXPECT_TRUE(core::SFileEx_ReadToStream(stream, i, reader));
        entries.emplace_back(core::SFileEx_GetEntry(reader, i)->Name,
                             std::string(stream.Memory(), static_cast<size_t>(stream.Size())));
    }
    return entries;
}

// Names in archive order with duplicates kept, so tests can check both the order and repeated
// entries.
std::vector<std::string> Names(const Entries& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.first);
    return names;
}

// Gives an empty string when the name is absent, which callers cannot tell from an empty entry.
std::string Member(const Entries& entries, const std::string& name) {
    std::string found;
    for (const auto& e : entries)
        if (e.first == name) found = e.second;  // the later of two equal names
    return found;
}

// A w by h PNG filled with colour; a failed save fails the test at once.
void WritePicture(const fs::path& path, QRgb colour, int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    // A mark so that a picture placed wrongly shows.
    for (int x = 0; x < w; ++x) image.setPixel(x, 0, qRgb(0, 0, 0));
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

// The work: a start page that sets up a scene and calls into it, a scene that waits for input,
// a page an overlay item would keep-call to save, and a page that loads. The data folder is
// "data" beside the document. extraHead: more head keys; start: the start page.
std::string Work(const std::string& start, const std::string& extraHead = "", const std::string& extraPages = "") {
    // The head gives the data folder, the two ids that savefile.info later records as Z-1 and B-7,
    // and the start page. extraHead goes just before the closing tag, so a test can add keys such
    // as LegacyMode or DebugMode.
    const std::string head = "///\r\n<Head=\"Zorbel\">\r\nTitle=save\r\nFileType=QY3\r\nCommandVersion=19\r\n"
                             "DataDirectory=data\r\nZorbelID=Z-1\r\nBuildID=B-7\r\nStartPage=" +
                             start + "\r\n" + extraHead + "<Head End>\r\n";
    // Music set to three plays, %hp% set to 5, $name$ set, bg.png drawn, and chara.png drawn into
    // a 40 by 30 area at (100,60) on the text layer without a refresh. The background layer's
    // position and view offset are then moved, and 場面 is called, so the wait sits one frame below
    // 準備.
    const std::string setup =
        "Music.FileName=bgm.mid\r\nMusic.Loop=3\r\n@Music\r\n"
        "ValueCtrl.ValueVar=%hp%\r\nValueCtrl.LeftValue=5\r\n@ValueCtrl\r\n"
        "StringCtrl.StringVar=$name$\r\nStringCtrl.Text=ゾルベル\r\n@StringCtrl\r\n"
        "GraphicDraw.FileName=bg.png\r\n@GraphicDraw\r\n"
        "GraphicDraw.FileName=chara.png\r\nGraphicDraw.Layer=テキストレイヤー\r\nGraphicDraw.Layer.Move=1\r\n"
        "GraphicDraw.Area.Left=100\r\nGraphicDraw.Area.Top=60\r\nGraphicDraw.Area.Width=40\r\n"
        "GraphicDraw.Area.Height=30\r\nGraphicDraw.ScrnRefresh=0\r\n@GraphicDraw\r\n"
        "Layer.Name=背景レイヤー\r\nLayer.ScrnRefresh=0\r\nLayer.Pos.Change=1\r\nLayer.Pos.Left=12\r\nLayer.Pos.Top=8\r\n"
        "Layer.ViewPos.Change=1\r\nLayer.ViewPos.Left=3\r\nLayer.ViewPos.Top=2\r\n@LayerCtrl\r\n"
        "Call.BookName=スタートブック\r\nCall.PageName=場面\r\n@Call\r\n";
    // セーブ ends in @Return, so a keep-call made from the wait comes back to the wait. ロード loads at
    // once when it is the start page. extraPages lets value tests add their own start page beside
    // these.
    const std::string pages =
        Page("準備", setup) + Page("場面", "@rem\r\nWait.InputBreak=1\r\n@Wait\r\n@rem\r\n") +
        Page("セーブ", SaveCtrl("AutoSave", "SaveCtrl.FileName=slot1.sav\r\n") + "@Return\r\n") +
        Page("ロード", SaveCtrl("AutoLoad", "SaveCtrl.FileName=slot1.sav\r\n") + "@rem\r\n") + extraPages;
    // The whole document goes through sj once, so head, page names and command texts are treated
    // alike.
    return sj(head + Book("スタートブック", pages));
}

// A folder with the player's library and pictures and music, and the doubles a headless run needs.
struct Player {
    // Declared first because folder and data are built from it, and members are initialised in
    // declaration order.
    testutil::TempDir dir;
    fs::path folder{dir.path()};
    fs::path data{folder / "data"};
    // Starts at 1000; RunTicks moves it 200 per tick.
    plat::FakeClock clock{1000};
    plat::FakePump pump;
    plat::ScriptedDialogs dialogs;
    plat::SeededRandom random{7};
    plat::FakeMedia media;
    // The save time that savefile.info must hold, read back as 2024/05/01 9:05:03.
    plat::FixedDateTime date{2024, 5, 1, 9, 5, 3};

    // Builds the layout each player expects: the data folder, the zorbelplay.zml library holding a
    // system book whose _init and _reload pages only return, two pictures, and a four-byte
    // bgm.mid.
    Player() {
        fs::create_directories(data);
        const std::string system = Book("_system", Page("_init", "@Return\r\n") + Page("_reload", "@Return\r\n"));
        WriteArchive(folder / "zorbelplay.zml", "QY3LIB",
                     {{"system.zf3", sj("///\r\n<Head=\"Zorbel\">\r\n<Head End>\r\n" + system)}});
        // The background colour (40,120,200) comes back later as blue 200 in the thumbnail and as
        // 0x2878C8 in the legacy base picture.
        WritePicture(data / "bg.png", qRgb(40, 120, 200), 640, 480);
        WritePicture(data / "chara.png", qRgb(220, 60, 30), 64, 48);
        testutil::WriteFileBytes((data / "bgm.mid").string(), "MThd");
    }

    // Writes the work beside the data folder and returns its path. Giving a second name lets a
    // second player run another work that sees the same data.
    fs::path WriteWork(const std::string& document, const std::string& name = "story.zf3") {
        testutil::WriteFileBytes((folder / name).string(), document);
        return folder / name;
    }

    // A shown player on the work; it has run its first ticks up to its first wait.
    std::unique_ptr<player::TfrmMain> Start(const fs::path& work, int ticks = 10) {
        // The form gets the work and the folder that holds the library.
        auto form = std::make_unique<player::TfrmMain>(work, folder);
        form->FormShow();
        // Ten ticks reach the first wait in these works. Tests that must stop right after a
        // command pass 1.
        RunTicks(*form, ticks);
        return form;
    }

    void RunTicks(player::TfrmMain& form, int ticks) {
        // Stops as soon as the pump is terminated, which is how tests see that a play has ended.
        for (int i = 0; i < ticks && !pump.terminated; ++i) {
            form.MainTimerTimer();
            clock.Advance(200);
        }
    }

    // Box texts in the order shown, used both for checks and for failure messages.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : dialogs.boxes) texts.push_back(box.text);
        return texts;
    }
};

// What a save must bring back.
struct State {
    // The presented image, compared pixel for pixel.
    QImage shown;
    // The call stack as text lines, then the book, page and command index where the player stands.
    std::vector<std::string> stack;
    std::string book, page;
    int32_t index = 0;
    int32_t mode = 0;
    bool anykey = false;
    std::vector<std::string> values, texts;
    std::string music;
    bool musicPlaying = false;
    int32_t loops = 0;

    // Reads each part straight from the form's controls, so states taken from two different
    // players can be compared.
    static State Of(player::TfrmMain& form) {
        State s;
        player::TZorbelAccessControl& ac = *form.AccessControl;
        s.shown = form.Shown();
        s.stack = ac.Stack->Lines().Lines();
        s.book = ac.Commands->BookName;
        s.page = ac.Commands->PageName;
        s.index = ac.CommandIndex;
        s.mode = ac.Process->PlayerMode;
        s.anykey = ac.Process->AnykeyClick;
        s.values = ac.Variables->ValueList->Lines();
        s.texts = ac.Variables->TextList->Lines();
        s.music = form.MusicCtrl->MusicName;
        s.musicPlaying = form.MusicCtrl->MusicPlaying;
        s.loops = form.MusicCtrl->LoopCount;
        return s;
    }
};

// Uses EXPECT for each field, so every difference is reported, not only the first.
void ExpectSame(const State& a, const State& b) {
    EXPECT_TRUE(a.shown == b.shown) << "the screen differs";
    EXPECT_EQ(a.stack, b.stack);
    EXPECT_EQ(a.book, b.book);
    EXPECT_EQ(a.page, b.page);
    EXPECT_EQ(a.index, b.index);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.anykey, b.anykey);
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.texts, b.texts);
    EXPECT_EQ(a.music, b.music);
    EXPECT_EQ(a.musicPlaying, b.musicPlaying);
    EXPECT_EQ(a.loops, b.loops);
}

// Plays the scene, saves at its wait from a keep-called page as a clicked overlay item would,
// and returns the state at the wait afterwards.
// Overlay items of window 0: a picture that repeats, a text, an area the save keeps but does not
// bring back, and a timed-out item, which comes back.
void AddItems(player::TfrmMain& form) {
    // Builds one item of window 0 that can be clicked anywhere, is always active and keep-calls
    // セーブ. Picture items pass width 0; text and area items give a width.
    const auto add = [&](int32_t id, int32_t left, int32_t top, const std::string& file, const std::string& text,
                         int32_t width) {
        auto item = std::make_unique<player::TDynamicLayerList>();
        player::TDLProperty& p = item->Property;
        p.AttrID = id;
        p.Left = left;
        p.Top = top;
        p.Width = width;
        p.ActiveArea = player::daAll;
        p.ActiveMode = player::dmAlways;
        p.Clickable.BookName = sj("スタートブック");
        p.Clickable.PageName = sj("セーブ");
        p.Clickable.PageChange = player::pcKeepCall;
        p.Image.FileName = file;
        p.Image.AnimeType = player::atRepeat;
        p.Text.Text = text;
        core::TVekGraphic picture;
        // LoadImage is tried only for a non-empty name. Text and area items pass null to SetImage,
        // which must still succeed.
        const bool loaded = !file.empty() && form.AccessControl->LoadImage(file, picture);
        ASSERT_TRUE(item->SetImage(loaded ? &picture : nullptr));
        form.ScreenControl->AddDynamicLayer(0, std::move(item));
    };
    // Added in the order 5, 999, 1500, 2000; the save lists them newest first, so 2000 leads.
    add(5, 300, 200, "chara.png", "", 0);
    add(999, 20, 400, "", sj("はい"), 120);
    add(1500, 0, 0, "", "", 640);
    add(2000, 500, 10, "chara.png", "", 0);
}

State SaveAtTheWait(Player& p, const fs::path& work) {
    // Runs 準備 into 場面 and stops at its wait.
    auto form = p.Start(work);
    EXPECT_EQ(form->AccessControl->Process->PlayerMode, player::pmCommandWait);
    AddItems(*form);
    // One play of the music has ended: the save keeps the plays left.
    p.media.Finish(plat::MediaUse::Music);
    // Keep-calls as a click would. Three ticks run the save and the Return, and come back to the
    // wait.
    form->AccessControl->KeepCall(sj("スタートブック"), sj("セーブ"));
    p.RunTicks(*form, 3);
    EXPECT_EQ(form->AccessControl->Process->PlayerMode, player::pmCommandWait) << "back at the wait";
    // Music.Loop=3 less the one play the media double finished gives 2, which the save must also
    // store.
    EXPECT_EQ(form->MusicCtrl->LoopCount, 2);
    // What the window shows of this state.
    form->ScreenControl->Compose(0);
    form->ScreenControl->Present(0);
    return State::Of(*form);
}

}  // namespace

TEST(SaveLoad, AWaitInsideAKeepCalledPageComesBackWhole) {
    Player p;
    // The saving player is destroyed when SaveAtTheWait returns; only slot1.sav carries its state
    // on.
    const State saved = SaveAtTheWait(p, p.WriteWork(Work("準備")));
    // Any box here means the save failed; the first text is printed with the failure.
    ASSERT_TRUE(p.dialogs.boxes.empty()) << p.BoxTexts().front();

    const Entries members = ReadArchive(p.data / "slot1.sav");
    // Seven entries in this order. Legacy mode adds an eighth.
    EXPECT_EQ(Names(members), (std::vector<std::string>{"_smallimage.bmp", "stack.info", "layer.info",
                                                         "dynamiclayer.info", "valuevar.info", "stringvar.info",
                                                         "savefile.info"}));
    plat::TStringList values;
    values.SetText(Member(members, "savefile.info"));
    EXPECT_EQ(values.Values("SaveSystem.Version"), "1");
    EXPECT_EQ(values.Values("SaveSystem.ZorbelID"), "Z-1");
    EXPECT_EQ(values.Values("SaveSystem.BuildID"), "B-7");
    EXPECT_EQ(values.Values("Supplement.SaveDate"), "2024/05/01 9:05:03");
    EXPECT_EQ(values.Values("Music.FileName"), "bgm.mid");
    EXPECT_EQ(values.Values("Music.Loop"), "2");
    EXPECT_EQ(values.Values("Music.Playing"), "1");
    EXPECT_EQ(Member(members, "valuevar.info"), "hp=5\r\n");
    EXPECT_EQ(Member(members, "stringvar.info"), sj("name=ゾルベル\r\n"));
    plat::TStringList items;
    items.SetText(Member(members, "dynamiclayer.info"));
    // Four items of thirty lines each: the area item 1500 is written even though loading drops it.
    EXPECT_EQ(items.Count(), 4 * 30);
    EXPECT_EQ(items[0], "DynamicLayer.AttrID=2000") << "newest first";
    // The file spells the repeat type Repert, as written here.
    EXPECT_NE(items.IndexOf("DynamicLayer.Image.AnimeType=Repert"), -1);
    EXPECT_NE(items.IndexOf("DynamicLayer.Clickable.PageChange=KeepCall"), -1);
    EXPECT_NE(items.IndexOf("DynamicLayer.Text.FontColor=clBlack"), -1);
    // The scene's caller, then the saved wait's own frame under the page that saved.
    plat::TStringList stack;
    stack.SetText(Member(members, "stack.info"));
    EXPECT_EQ(stack.Values("Stack.PageName"), sj("場面"));
    // Mode 2 and AnykeyClick 1 come from the wait with Wait.InputBreak=1.
    EXPECT_EQ(stack.Values("Stack.PlayerMode"), "2");
    EXPECT_EQ(stack.Values("Stack.WaitCancel.AnykeyClick"), "1");
    plat::TStringList layers;
    layers.SetText(Member(members, "layer.info"));
    EXPECT_NE(layers.IndexOf("Layer.Pos.Left=12"), -1);
    EXPECT_NE(layers.IndexOf("Layer.ViewPos.Top=2"), -1);
    QImage thumbnail;
    const std::string bmp = Member(members, "_smallimage.bmp");
    ASSERT_TRUE(thumbnail.loadFromData(reinterpret_cast<const uchar*>(bmp.data()), static_cast<int>(bmp.size()), "BMP"));
    // 80 by 60 is the 640 by 480 screen divided by 8. So pixel (40,40) stands for screen point
    // (320,320), which lies outside chara.png's area of 100..140 by 60..90.
    EXPECT_EQ(thumbnail.size(), QSize(80, 60));
    EXPECT_EQ(QColor(thumbnail.pixel(40, 40)).blue(), 200) << "the background, without the top layer";

    // A player built from nothing loads it from another page.
    plat::FakeMedia media;
    // A second work in the same folder starts at ロード, so the load runs before any other state is
    // built.
    auto form = p.Start(p.WriteWork(Work("ロード"), "again.zf3"));
    ASSERT_TRUE(p.dialogs.boxes.empty()) << p.BoxTexts().front();
    ExpectSame(State::Of(*form), saved);
    EXPECT_EQ(form->ScreenControl->DescribeOverlayItems(),
              (std::vector<std::string>{"chara.png", sj("はい"), "chara.png"}));
    // After loading, the order is 2000, 999, 5, so two Next steps reach item 5.
    const player::TDynamicLayerList* newest = form->ScreenControl->GetDynamicLayer(0)->GetFirst();
    EXPECT_EQ(newest->Property.AttrID, 2000);
    const player::TDLProperty& picture = newest->Next->Next->Property;
    EXPECT_EQ(picture.AttrID, 5);
    EXPECT_EQ(picture.Image.AnimeType, player::atRepeat);
    EXPECT_EQ(picture.Clickable.PageChange, player::pcKeepCall);
    EXPECT_EQ(picture.Clickable.PageName, sj("セーブ"));
    // The music must have been started again, from data/bgm.mid.
    ASSERT_NE(media.Latest(plat::MediaUse::Music), nullptr);
    EXPECT_TRUE(media.Latest(plat::MediaUse::Music)->running);
    EXPECT_EQ(media.Latest(plat::MediaUse::Music)->path, p.data / "bgm.mid");
    // The play goes on from the wait: a click ends it and the scene runs to its end.
    form->FormMouseDown(Qt::LeftButton);
    p.RunTicks(*form, 5);
    EXPECT_TRUE(p.pump.terminated);
}

TEST(SaveLoad, OverlayItemsReadBackAsTheirMemberSays) {
    Player p;
    auto form = p.Start(p.WriteWork(Work("準備")));
    const auto block = [](const std::string& lines) {
        plat::TStringList list;
        list.SetText(lines);
        return list;
    };
    // Hand-written blocks: a misspelt repeat type and a known status; a missing picture with an
    // unknown status and a known mode; and a block with only an id, so defaults show.
    std::vector<plat::TStringList> blocks = {
        block("DynamicLayer.AttrID=1\r\nDynamicLayer.Image.AnimeType=Repeat\r\nDynamicLayer.Status=Active\r\n"
              "DynamicLayer.Area.Width=50\r\nDynamicLayer.Text.Text=a\r\n"),
        block("DynamicLayer.AttrID=2\r\nDynamicLayer.Image.FileName=gone.png\r\nDynamicLayer.Area.Width=300\r\n"
              "DynamicLayer.Status=busy\r\nDynamicLayer.ActiveMode=Waiting\r\n"),
        block("DynamicLayer.AttrID=3\r\n"),
    };
    // Pictures are loaded first and then handed to the restore together with the same blocks.
    auto pictures = form->ScreenControl->LoadOverlayPictures(blocks);
    form->ScreenControl->RestoreOverlayItems(blocks, pictures);
    const player::TDynamicLayerList* item = form->ScreenControl->GetDynamicLayer(0)->GetFirst();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Property.AttrID, 1);
    // The correct spelling Repeat is not the file's word Repert, so it falls back to no animation.
    EXPECT_EQ(item->Property.Image.AnimeType, player::atNone) << "only Repert reads as repeating";
    EXPECT_EQ(item->Property.Status, player::dsFocused);
    item = item->Next.get();
    // gone.png does not exist: the item keeps a picture of the error text instead of being
    // dropped.
    EXPECT_EQ(item->Property.Text.Text, "Image load error - \"gone.png\"");
    EXPECT_TRUE(item->Picture) << "the error shows in the item's place";
    // An unknown status, busy, reads as disabled.
    EXPECT_EQ(item->Property.Status, player::dsDisabled);
    EXPECT_EQ(item->Property.ActiveMode, player::dmWaiting);
    item = item->Next.get();
    // With only AttrID given: idle, cursor on, one animation frame.
    EXPECT_EQ(item->Property.Status, player::dsIdle);
    EXPECT_EQ(item->Property.Clickable.Cursor, true);
    EXPECT_EQ(item->Property.Image.AnimeCount, 1);
    // None of this shows a box.
    EXPECT_TRUE(p.dialogs.boxes.empty());
}

TEST(SaveLoad, LegacyWorksKeepTheBasePicture) {
    Player p;
    // LegacyMode=1 is added to the head through extraHead.
    SaveAtTheWait(p, p.WriteWork(Work("準備", "LegacyMode=1\r\n")));
    const Entries members = ReadArchive(p.data / "slot1.sav");
    // Seven entries plus _background.bmp, which comes fifth, right after dynamiclayer.info.
    ASSERT_EQ(members.size(), 8u);
    EXPECT_EQ(members[4].first, "_background.bmp");
    auto form = p.Start(p.WriteWork(Work("ロード", "LegacyMode=1\r\n"), "again.zf3"));
    ASSERT_TRUE(p.dialogs.boxes.empty()) << p.BoxTexts().front();
    // In legacy mode the background went into the base picture, which the save brings back.
    const core::TVekGraphic& base = *form->ScreenControl->GetWindow(0)->Screen->Base->Image;
    // The mask drops the top byte. 0x2878C8 is qRgb(40,120,200): 0x28=40, 0x78=120, 0xC8=200.
    // Point (300,300) is outside the chara.png area of 100..140 by 60..90.
    EXPECT_EQ(base.Image->Row32(300)[300] & 0xFFFFFF, 0x2878C8u);
}

TEST(SaveLoad, ALaterVersionOrAMissingFileLoadsNothingAndSaysNothing) {
    Player p;
    const fs::path work = p.WriteWork(Work("準備"));
    SaveAtTheWait(p, work);
    Entries members = ReadArchive(p.data / "slot1.sav");
    // Version=2 is put both at the end and at the start of savefile.info, with the original 1 in
    // the middle, so 2 is read whichever key counts.
    members.back().second += "SaveSystem.Version=2\r\n";
    members.back().second.insert(0, "SaveSystem.Version=2\r\n");
    // Written under QY3SAVE, so only the version is wrong.
    WriteArchive(p.data / "later.sav", "QY3SAVE", members);
    // Bytes that are no archive at all; missing.sav below is never written.
    testutil::WriteFileBytes((p.data / "foreign.sav").string(), "not a save");
    auto form = p.Start(work);
    const State before = State::Of(*form);
    for (const char* name : {"later.sav", "foreign.sav", "missing.sav"}) {
        SCOPED_TRACE(name);
        // Each of the three must return 0, change nothing, and, as checked after the loop, show no
        // box.
        EXPECT_EQ(form->SaveSystem->AutoLoad(p.data / name), 0);
        ExpectSame(State::Of(*form), before);
    }
    EXPECT_TRUE(p.dialogs.boxes.empty());
}

TEST(SaveLoad, DamagedOrHostileSavesAreRefusedWholeAndThePlayGoesOn) {
    Player p;
    const fs::path work = p.WriteWork(Work("準備"));
    SaveAtTheWait(p, work);
    const fs::path good = p.data / "slot1.sav";
    // The whole file, kept for cut-off and bit-flip cases.
    const std::string goodBytes = testutil::ReadFileBytes(good.string());
    const Entries members = ReadArchive(good);
    using Changes = std::vector<std::pair<std::string, std::string>>;
    // Replaces the first occurrence of each from in the named entries. EXPECT_NE fails when a from
    // is no longer in the save, so a case cannot quietly test an unchanged file.
    const auto changed = [&](const std::string& name, const Changes& changes) {
        Entries entries = members;
        for (auto& e : entries) {
            if (e.first != name) continue;
            for (const auto& [from, to] : changes) {
                const size_t at = e.second.find(from);
                EXPECT_NE(at, std::string::npos) << from;
                if (at != std::string::npos) e.second.replace(at, from.size(), to);
            }
        }
        return entries;
    };
    const auto replaced = [&](const std::string& name, const std::string& from, const std::string& to) {
        return changed(name, {{from, to}});
    };
    // Drops every entry of that name and keeps the others in order.
    const auto without = [&](const std::string& name) {
        Entries changed;
        for (const auto& e : members)
            if (e.first != name) changed.push_back(e);
        return changed;
    };
    // The top layer becomes a text layer far too large for any picture.
    const auto hugeTextLayer = [&] {
        // entries[2] is layer.info, going by the order checked in the first test.
        Entries entries = members;
        std::string& layers = entries[2].second;
        const size_t file = layers.find("=chara.png");
        // "=chara.png" is 10 characters; replacing it with "=" leaves that layer with no file
        // name, so it becomes a text layer.
        layers.replace(file, 10, "=");
        const size_t width = layers.find("Layer.Size.Width=", file);
        // Takes the Layer.Size.Width after the picture layer and sets the whole key to 2000000000.
        layers.replace(width, layers.find("\r\n", width) - width, "Layer.Size.Width=2000000000");
        return entries;
    };
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> write;
        const char* why;  // UTF-8, part of the box
    };
    // Writes the changed entries as a normal save under QY3SAVE.
    const auto archive = [](Entries entries) { return [entries](const fs::path& path) { WriteArchive(path, "QY3SAVE", entries); }; };
    const auto bytes = [](std::string data) {
        return [data](const fs::path& path) { testutil::WriteFileBytes(path.string(), data); };
    };
    std::string flipped = goodBytes;
    // "Stack.BookName"[2] is 'a' (0x61); xor 0x20 makes it 'A' (0x41). One byte inside stack.info
    // changes and the file length stays the same.
    flipped[flipped.find("Stack.BookName") + 2] ^= 0x20;
    // Each case writes bad.sav and names the reason its box must contain. An empty stack means the
    // whole of members[1], stack.info, is replaced by nothing.
    const Case cases[] = {
        {"cut short", bytes(goodBytes.substr(0, goodBytes.size() - 40)), "ファイルが壊れています"},
        {"a data byte changed", bytes(flipped), "「stack.info」が壊れています"},
        {"no stack", archive(without("stack.info")), "「stack.info」がありません"},
        {"no layers", archive(without("layer.info")), "「layer.info」がありません"},
        {"no items", archive(without("dynamiclayer.info")), "「dynamiclayer.info」がありません"},
        {"no variables", archive(without("stringvar.info")), "「stringvar.info」がありません"},
        {"no values", archive(without("savefile.info")), "「savefile.info」がありません"},
        {"an empty stack", archive(replaced("stack.info", members[1].second, "")), "スタックの取得に失敗しました"},
        {"a page the work lacks", archive(replaced("stack.info", sj("場面"), sj("無い"))), "スタックの内容が作品と合いません"},
        {"a command past the page", archive(replaced("stack.info", "Stack.CommandIndex=2", "Stack.CommandIndex=99")),
         "スタックの内容が作品と合いません"},
        {"a negative command", archive(replaced("stack.info", "Stack.CommandIndex=2", "Stack.CommandIndex=-1")),
         "スタックの内容が作品と合いません"},
        {"an unknown mode", archive(replaced("stack.info", "Stack.PlayerMode=2", "Stack.PlayerMode=9")),
         "スタックの内容が作品と合いません"},
        {"a picture outside the folders", archive(replaced("layer.info", "=bg.png", "=..\\..\\bg.png")),
         "画像ファイル名「..\\..\\bg.png」が不正です"},
        {"a huge text layer", archive(hugeTextLayer()), "「layer.info」が壊れています"},
        {"an item's picture outside the folders",
         archive(replaced("dynamiclayer.info", "Image.FileName=chara.png", "Image.FileName=/etc/chara.png")),
         "画像ファイル名「/etc/chara.png」が不正です"},
        {"music outside the folders", archive(replaced("savefile.info", "=bgm.mid", "=../bgm.mid")),
         "音楽ファイル名「../bgm.mid」が不正です"},
    };
    // One player serves all cases, so a case that half-loaded would show up in the comparison with
    // before.
    auto form = p.Start(work);
    const State before = State::Of(*form);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = p.data / "bad.sav";
        c.write(path);
        // Cleared for each case, so exactly one box is expected from each load.
        p.dialogs.boxes.clear();
        EXPECT_EQ(form->SaveSystem->AutoLoad(path), 0);
        ASSERT_EQ(p.dialogs.boxes.size(), 1u);
        // Every refusal shares the one heading and adds its own reason.
        EXPECT_NE(p.dialogs.boxes[0].text.find(sj("セーブファイルが異常です。")), std::string::npos);
        EXPECT_NE(p.dialogs.boxes[0].text.find(sj(c.why)), std::string::npos) << plat::ToUtf8(p.dialogs.boxes[0].text);
        ExpectSame(State::Of(*form), before);
    }
    // And the sound save still loads.
    p.dialogs.boxes.clear();
    // After all the refusals, the untouched save still loads: it returns 1 and shows no box.
    EXPECT_EQ(form->SaveSystem->AutoLoad(good), 1);
    EXPECT_TRUE(p.dialogs.boxes.empty());
}

TEST(SaveLoad, AFailedWriteKeepsTheOldFileAndSaysSo) {
    Player p;
    const fs::path work = p.WriteWork(Work("準備"));
    auto form = p.Start(work);
    // A folder where the save should go: the file cannot take its place.
    fs::create_directories(p.data / "slot1.sav" / "inside");
    // Returns 0 and shows one error box.
    EXPECT_EQ(form->SaveSystem->AutoSave(p.data / "slot1.sav"), 0);
    ASSERT_EQ(p.dialogs.boxes.size(), 1u);
    EXPECT_EQ(p.dialogs.boxes[0].kind, plat::MsgKind::Error);
    // The folder and its contents are left as they were.
    EXPECT_TRUE(fs::is_directory(p.data / "slot1.sav" / "inside"));
    // Nothing is left beside it.
    for (const auto& entry : fs::directory_iterator(p.data))
        EXPECT_FALSE(plat::IsReplaceTemporary(entry.path().filename().string())) << entry.path();
}

TEST(SaveLoad, AMissingFolderIsCreatedOnlyWhenTheUserSaysYes) {
    // A fresh Player for each answer, so the saves folder is absent both times.
    for (const int answer : {plat::mrNo, plat::mrYes}) {
        Player p;
        auto form = p.Start(p.WriteWork(Work("準備")));
        const fs::path folder = p.folder / "saves";
        // The queued answer goes to the yes/no box that AutoSave shows.
        p.dialogs.Queue(answer);
        // Returns 1 and writes a.sav only when the answer is yes.
        EXPECT_EQ(form->SaveSystem->AutoSave(folder / "a.sav"), answer == plat::mrYes ? 1 : 0);
        ASSERT_EQ(p.dialogs.boxes.size(), 1u);
        EXPECT_EQ(p.dialogs.boxes[0].buttons, plat::mbYesNo);
        EXPECT_NE(p.dialogs.boxes[0].text.find(sj("セーブファイルの保存のため\r\n\"")), std::string::npos);
        EXPECT_NE(p.dialogs.boxes[0].text.find(sj("\" フォルダを作成します。\r\nよろしいですか？")), std::string::npos);
        EXPECT_EQ(fs::exists(folder / "a.sav"), answer == plat::mrYes);
    }
}

// ---------------------------------------------------------------- value files

namespace {

// A work whose start page runs lines and then waits, so that the test can look.
fs::path ValueWork(Player& p, const std::string& lines, const std::string& name = "story.zf3") {
    // The start page 値 comes in through extraPages, so the standard pages are present too.
    return p.WriteWork(Work("値", "", Page("値", lines + "Wait.InputBreak=1\r\n@Wait\r\n")), name);
}

// The name is given without the % signs.
int32_t Value(player::TfrmMain& form, const char* name) { return form.AccessControl->Variables->Get_Value(name); }

}  // namespace

TEST(ValueFiles, ValuesWithNoFileOpenReachTheSettingsFile) {
    Player p;
    {
        // The player lives only in this block. When it is destroyed, the settings file is written,
        // holding clear with %hp% expanded: "42!".
        auto form = p.Start(ValueWork(p, "ValueCtrl.ValueVar=%hp%\r\nValueCtrl.LeftValue=42\r\n@ValueCtrl\r\n" +
                                             SaveCtrl("SaveValue", "SaveCtrl.Key=clear\r\nSaveCtrl.Value=%hp%!\r\n")));
    }
    plat::TStringList settings;
    // The settings file keeps the work's key clear beside the System keys with their defaults.
    settings.LoadFromFile(p.data / "z_save00.svi");
    EXPECT_EQ(settings.Values("clear"), "42!");
    EXPECT_EQ(settings.Values("System.UseMusic"), "1");
    EXPECT_EQ(settings.Values("System.MusicVolume"), "100");
    EXPECT_EQ(settings.Values("System.Font"), sj("ＭＳ ゴシック"));
    // A second player reads the same file. The numeric variable gets 0 because "42!" is no number,
    // and the text variable gets it whole.
    auto form = p.Start(ValueWork(p, SaveCtrl("LoadValue", "SaveCtrl.Key=clear\r\nSaveCtrl.Variable=%got%\r\n") +
                                         SaveCtrl("LoadValue", "SaveCtrl.Key=clear\r\nSaveCtrl.Variable=$got$\r\n")));
    EXPECT_EQ(Value(*form, "got"), 0) << "42! is no number";
    EXPECT_EQ(form->AccessControl->Variables->Get_Text("got"), "42!");
}

TEST(ValueFiles, CreateAppendOpenAndTheLastValueWins) {
    Player p;
    // Trace: Create writes k=1 at Close; Append reads k=1 into kept and writes k=2 at Close; Open
    // reads 2 into k; a SaveValue while reading gives 3 to k3; after Close, the settings file has
    // no k, so after gets 0.
    auto form = p.Start(ValueWork(
        p, SaveCtrl("Create", "SaveCtrl.FileName=a.sav\r\n") + SaveCtrl("SaveValue", "SaveCtrl.Key=k\r\nSaveCtrl.Value=1\r\n") +
               SaveCtrl("Close", "") + SaveCtrl("Append", "SaveCtrl.FileName=a.sav\r\n") +
               SaveCtrl("LoadValue", "SaveCtrl.Key=k\r\nSaveCtrl.Variable=%kept%\r\n") +
               SaveCtrl("SaveValue", "SaveCtrl.Key=k\r\nSaveCtrl.Value=2\r\n") + SaveCtrl("Close", "") +
               SaveCtrl("Open", "SaveCtrl.FileName=a.sav\r\n") +
               SaveCtrl("LoadValue", "SaveCtrl.Key=k\r\nSaveCtrl.Variable=%k%\r\n") +
               // Stored while reading: seen until Close, never written.
               SaveCtrl("SaveValue", "SaveCtrl.Key=k\r\nSaveCtrl.Value=3\r\n") +
               SaveCtrl("LoadValue", "SaveCtrl.Key=k\r\nSaveCtrl.Variable=%k3%\r\n") + SaveCtrl("Close", "") +
               SaveCtrl("LoadValue", "SaveCtrl.Key=k\r\nSaveCtrl.Variable=%after%\r\n")));
    EXPECT_TRUE(p.dialogs.boxes.empty());
    EXPECT_EQ(Value(*form, "kept"), 1) << "Append keeps the values";
    EXPECT_EQ(Value(*form, "k"), 2);
    EXPECT_EQ(Value(*form, "k3"), 3);
    EXPECT_EQ(Value(*form, "after"), 0) << "closed: the settings file's list";
    const Entries entries = ReadArchive(p.data / "a.sav");
    // Append added a second savefile.info entry instead of replacing the first; entries[1] holds
    // the newer values.
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"savefile.info", "savefile.info"}));
    EXPECT_EQ(entries[1].second, "k=2\r\n");
}

TEST(ValueFiles, ANewFileWhileOneIsOpenForWritingFinishesTheFirst) {
    Player p;
    auto form = p.Start(ValueWork(p, SaveCtrl("Create", "SaveCtrl.FileName=a.sav\r\n") +
                                         SaveCtrl("SaveValue", "SaveCtrl.Key=k\r\nSaveCtrl.Value=1\r\n") +
                                         SaveCtrl("Create", "SaveCtrl.FileName=b.sav\r\n") +
                                         SaveCtrl("SaveValue", "SaveCtrl.Key=k\r\nSaveCtrl.Value=2\r\n") +
                                         SaveCtrl("Open", "SaveCtrl.FileName=a.sav\r\n")));
    // Creating b.sav finished a.sav with k=1 before b got k=2.
    EXPECT_EQ(Member(ReadArchive(p.data / "a.sav"), "savefile.info"), "k=1\r\n");
    EXPECT_EQ(Member(ReadArchive(p.data / "b.sav"), "savefile.info"), "k=2\r\n");
    // Open after that leaves the system reading a.sav.
    EXPECT_EQ(form->SaveSystem->Mode, player::smReading);
}

TEST(ValueFiles, AFileOpenForWritingIsWrittenOnlyWhenClosed) {
    Player p;
    // An existing save that Create would overwrite.
    WriteArchive(p.data / "a.sav", "QY3SAVE", {{"savefile.info", "k=old\r\n"}});
    const std::string old = testutil::ReadFileBytes((p.data / "a.sav").string());
    auto form = p.Start(ValueWork(p, SaveCtrl("Create", "SaveCtrl.FileName=a.sav\r\n") +
                                         SaveCtrl("SaveValue", "SaveCtrl.Key=k\r\nSaveCtrl.Value=new\r\n")));
    // Killed now, the player would leave the old file whole.
    EXPECT_EQ(testutil::ReadFileBytes((p.data / "a.sav").string()), old);
    // Ending the player finishes the open file.
    form.reset();  // the player ends: the file is finished
    EXPECT_EQ(Member(ReadArchive(p.data / "a.sav"), "savefile.info"), "k=new\r\n");
}

TEST(ValueFiles, AppendNeverOverwritesAFileItCannotRead) {
    Player p;
    // Not an archive, so Append cannot read it.
    testutil::WriteFileBytes((p.data / "notes.sav").string(), "my own notes");
    auto form = p.Start(ValueWork(p, SaveCtrl("Append", "SaveCtrl.FileName=notes.sav\r\n") +
                                         SaveCtrl("SaveValue", "SaveCtrl.Key=k\r\nSaveCtrl.Value=1\r\n") +
                                         SaveCtrl("Close", "")));
    EXPECT_EQ(testutil::ReadFileBytes((p.data / "notes.sav").string()), "my own notes");
    // After Close nothing stays open, and the file was never touched.
    EXPECT_EQ(form->SaveSystem->Mode, player::smClosed);
}

TEST(ValueFiles, LoadValueIntoANameWithoutASignWarnsAndYields) {
    Player p;
    // One tick only, so the state right after the command can be seen.
    auto form = p.Start(ValueWork(p, SaveCtrl("LoadValue", "SaveCtrl.Key=k\r\nSaveCtrl.Variable=name\r\n")), 1);
    ASSERT_EQ(p.dialogs.boxes.size(), 1u);
    // The box text breaks with a bare "\n".
    EXPECT_EQ(p.dialogs.boxes[0].text, sj("セーブコントロール：\n代入先の変数名が不正です"));
    EXPECT_EQ(p.dialogs.boxes[0].kind, plat::MsgKind::Warning);
    // The tick ended at the command; the next one goes on to the wait.
    EXPECT_EQ(form->AccessControl->Process->PlayerMode, player::pmReady);
    p.RunTicks(*form, 1);
    EXPECT_EQ(form->AccessControl->Process->PlayerMode, player::pmCommandWait);
}

TEST(ValueFiles, AnUnknownCommandYields) {
    Player p;
    // Command names are matched with case: lower-case autosave does nothing, writes no file, and
    // after one tick the player is ready, not waiting.
    auto form = p.Start(ValueWork(p, SaveCtrl("autosave", "SaveCtrl.FileName=a.sav\r\n")), 1);
    EXPECT_EQ(form->AccessControl->Process->PlayerMode, player::pmReady);
    EXPECT_FALSE(fs::exists(p.data / "a.sav"));
}

// ---------------------------------------------------------------- names and settings

TEST(SaveFileNames, OnlyBareNamesOfTheDataFolder) {
    // The Japanese names are converted so the bytes are those the player sees. ソ.. is refused,
    // since read byte by byte it ends in "\..", while ソ..x ends in "\..x" and is allowed.
    const struct {
        std::string name;
        bool allowed;
    } cases[] = {
        {"slot1.sav", true},
        {sj("セーブ１.sav"), true},
        {sj("ソ.sav"), true},  // 0x5C as a second byte, no ".." after it
        {"", false},
        {"..", false},
        {".", false},
        {"../slot1.sav", false},
        {"..\\slot1.sav", false},
        {"sub/slot1.sav", false},
        {"sub\\slot1.sav", false},
        {"/tmp/slot1.sav", false},
        {"c:slot1.sav", false},
        {"a\x01.sav", false},
        {sj("ソ.."), false},      // read byte by byte: "\.."
        {sj("ソ..x"), true},
        {"\x81/..", false},
    };
    // A static check, so no player is needed.
    for (const auto& c : cases) EXPECT_EQ(player::TSaveSystem::IsSaveFileName(c.name), c.allowed) << c.name;
}

TEST(SaveFileNames, ARefusedNameDoesNothingAndTheDebugWindowSaysWhy) {
    Player p;
    // Nothing may be written into this folder by any of the names below.
    fs::create_directories(p.folder / "elsewhere");
    // Up through a backslash, up through a slash, the byte-wise "\.." name, and an absolute path.
    const std::string names[] = {"..\\elsewhere\\x.sav", "../elsewhere/x.sav", sj("ソ.."),
                                 (p.folder / "elsewhere" / "x.sav").string()};
    std::string lines;
    // Each name is tried with AutoSave and with Create, each followed by Close.
    for (const std::string& name : names)
        for (const char* command : {"AutoSave", "Create"})
            lines += SaveCtrl(command, "SaveCtrl.FileName=" + name + "\r\n") + SaveCtrl("Close", "");
    // DebugMode=1 creates the debug window where the refusals are noted.
    auto form = p.Start(p.WriteWork(Work("値", "DebugMode=1\r\n", Page("値", lines + "Wait.InputBreak=1\r\n@Wait\r\n"))));
    // A refused name shows no box; the reason goes only to the debug window.
    EXPECT_TRUE(p.dialogs.boxes.empty());
    EXPECT_TRUE(fs::is_empty(p.folder / "elsewhere"));
    ASSERT_TRUE(form->DebugInfo);
    // Sixteen commands run, and the note list is full at kMaxNotes.
    ASSERT_EQ(form->DebugInfo->NoteLines.Count(), player::TfrmDebugInfo::kMaxNotes);
    EXPECT_NE(form->DebugInfo->NoteLines[7].find(sj("はデータフォルダのファイル名ではないため")), std::string::npos);
    EXPECT_NE(form->DebugInfo->NoteLines[7].find("x.sav"), std::string::npos);
}

TEST(Settings, ReadWithDefaultsAndWrittenWithTheAuthorsKeys) {
    Player p;
    // Only some System keys are set, plus the work's own key mine.
    testutil::WriteFileBytes((p.data / "z_save00.svi").string(),
                             "System.UseMusic=0\r\nSystem.SoundVolume=40\r\nSystem.Left=120\r\nSystem.Top=90\r\nmine=7\r\n");
    {
        auto form = p.Start(ValueWork(p, ""));
        // UseMusic=0 turns music off. UseSound and MusicVolume are absent and read as on and 100;
        // SoundVolume 40 and Left 120 come from the file.
        EXPECT_FALSE(form->MusicCtrl->MusicEnabled);
        EXPECT_TRUE(form->MusicCtrl->SoundEnabled);
        EXPECT_EQ(form->MusicCtrl->MusicVolume, 100);
        EXPECT_EQ(form->MusicCtrl->SoundVolume, 40);
        EXPECT_EQ(form->AccessControl->WindowLeft, 120);
        EXPECT_EQ(form->AccessControl->FontName, sj("ＭＳ ゴシック"));
        // Changed while playing and written when the block ends.
        form->MusicCtrl->SetMusicVolume(70);
    }
    plat::TStringList settings;
    settings.LoadFromFile(p.data / "z_save00.svi");
    EXPECT_EQ(settings.Values("System.UseMusic"), "0");
    // Keys absent before are written with their defaults, and mine is kept.
    EXPECT_EQ(settings.Values("System.UseSound"), "1");
    EXPECT_EQ(settings.Values("System.MusicVolume"), "70");
    EXPECT_EQ(settings.Values("mine"), "7");
}

TEST(Settings, NoFolderNoFile) {
    Player p;
    {
        auto form = p.Start(p.WriteWork(Work("値", "", Page("値", "Wait.InputBreak=1\r\n@Wait\r\n")), "other.zf3"));
        // The data folder is changed to one that does not exist before the player ends; the test
        // checks it is not created for the settings file.
        form->AccessControl->DataFolder = p.folder / "gone";
    }
    EXPECT_FALSE(fs::exists(p.folder / "gone"));
}

TEST(DataFolderLinks, ALinkLeadingOutOfTheWorkIsNeitherWrittenNorRead) {
    // The data folder "data" is a symbolic link: to a folder of the work it is the data folder,
    // to one elsewhere nothing is written there nor read from there.
    for (const bool outside : {false, true}) {
        // Each pass builds everything anew; the data folder is replaced by a link to target.
        SCOPED_TRACE(outside ? "outside" : "inside");
        Player p;
        testutil::TempDir elsewhere;
        const fs::path target = outside ? fs::path(elsewhere.path()) : p.folder / "real";
        fs::create_directories(target);
        fs::remove_all(p.data);
        fs::create_directory_symlink(target, p.data);
        // The picture exists, but only inside the link's target.
        WritePicture(target / "there.png", qRgb(1, 2, 3), 8, 8);
        // A save, a value file and a picture draw, all through the link.
        const std::string lines = SaveCtrl("AutoSave", "SaveCtrl.FileName=s.sav\r\n") +
                                  SaveCtrl("Create", "SaveCtrl.FileName=v.sav\r\n") + SaveCtrl("Close", "") +
                                  "GraphicDraw.FileName=there.png\r\n@GraphicDraw\r\n";
        // Answers for the boxes in turn: the two refusals, then the failed picture load, which is
        // ignored.
        p.dialogs.Queue(plat::mrOk);
        p.dialogs.Queue(plat::mrOk);
        p.dialogs.Queue(plat::mrIgnore);
        {
            auto form = p.Start(p.WriteWork(Work("値", "DebugMode=1\r\n", Page("値", lines + "Wait.InputBreak=1\r\n@Wait\r\n"))));
            if (outside) {
                const std::vector<std::string> texts = p.BoxTexts();
                // The two refusals, the picture failure and the picture-not-loaded box.
                ASSERT_EQ(texts.size(), 4u);
                for (int i : {0, 1}) {
                    EXPECT_EQ(p.dialogs.boxes[static_cast<size_t>(i)].kind, plat::MsgKind::Error);
                    EXPECT_NE(texts[static_cast<size_t>(i)].find(sj("の場所は作品のフォルダの外にあるため、読み書きしません")),
                              std::string::npos);
                }
                EXPECT_NE(texts[0].find("s.sav"), std::string::npos);
                EXPECT_NE(texts[1].find("v.sav"), std::string::npos);
                // The picture is not found, as if it were missing.
                EXPECT_NE(texts[2].find(sj("画像ファイル「there.png」の読み込みに失敗しました")), std::string::npos);
                EXPECT_EQ(texts[3], sj("画像「there.png」の読み込みができません"));
                ASSERT_TRUE(form->DebugInfo);
                // The last debug note names v.sav.
                EXPECT_NE(form->DebugInfo->NoteLines[form->DebugInfo->NoteLines.Count() - 1].find("v.sav"),
                          std::string::npos);
            } else {
                EXPECT_TRUE(p.dialogs.boxes.empty()) << p.BoxTexts().front();
            }
            // Cleared so that only the boxes shown while closing are counted.
            p.dialogs.boxes.clear();
            form->close();
            if (outside) {
                // Nor the settings file when the play ends, and the user is told.
                ASSERT_EQ(p.dialogs.boxes.size(), 1u);
                EXPECT_NE(p.BoxTexts()[0].find("z_save00.svi"), std::string::npos);
            }
        }
        std::vector<std::string> names;
        // Lists what ended up in target, sorted so the order of the directory does not matter.
        for (const auto& entry : fs::directory_iterator(target)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        if (outside)
            EXPECT_EQ(names, (std::vector<std::string>{"there.png"}));
        else
            EXPECT_EQ(names, (std::vector<std::string>{"s.sav", "there.png", "v.sav", "z_save00.svi"}));
    }
}

TEST(Settings, WritesThatFailAtTheEndAreShownWhileTheWindowCloses) {
    // Files may not grow past a few bytes here, like a full disk: the settings file and a value
    // file still open for writing are written when the window closes, and each failure is shown
    // with its cause while the window can still show a box; the old files stay as they were.
    Player p;
    // Eight bytes; the limit below is set to this size.
    const std::string oldSettings = "mine=7\r\n";
    testutil::WriteFileBytes((p.data / "z_save00.svi").string(), oldSettings);
    auto form = p.Start(ValueWork(p, SaveCtrl("Create", "SaveCtrl.FileName=v.sav\r\n") +
                                         SaveCtrl("SaveValue", "SaveCtrl.Key=k\r\nSaveCtrl.Value=1\r\n")));
    ASSERT_TRUE(p.dialogs.boxes.empty()) << p.BoxTexts().front();
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG, shown as "File too large",
    // instead of killing the test process.
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    // Any file longer than 8 bytes now fails to be written, the settings file included.
    limited.rlim_cur = oldSettings.size();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    form->close();
    // Restored right after close, so later file writes by the test are not limited.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    const std::vector<std::string> texts = p.BoxTexts();
    // One box for each failed write, settings first and then v.sav.
    ASSERT_EQ(texts.size(), 2u);
    for (const std::string& text : texts) EXPECT_NE(text.find("File too large"), std::string::npos) << text;
    EXPECT_NE(texts[0].find("z_save00.svi"), std::string::npos);
    EXPECT_NE(texts[1].find("v.sav"), std::string::npos);
    EXPECT_EQ(testutil::ReadFileBytes((p.data / "z_save00.svi").string()), oldSettings);
    // The value file was never there, and its failed write leaves nothing behind.
    EXPECT_FALSE(fs::exists(p.data / "v.sav"));
    // Closed once: taking the window down later writes nothing more and says nothing more.
    form.reset();
    EXPECT_EQ(p.dialogs.boxes.size(), 2u);
}
