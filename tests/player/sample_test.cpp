// links: zplayer
// The bundled sample work and the player library, checked as the player will read them: the
// document's head keys and pages, every flow target (also of choices and clickable items),
// every picture, tune and sound its commands name, the variables and layers it uses, that it
// shows every feature of the player; the library's archive, its book _system and its pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <QRect>

#include "core/archive/sfileex.h"
#include "core/archive/sfileex_stream.h"
#include "core/cmd_keys.h"
#include "core/cmd_obj.h"
#include "core/head_keys.h"
#include "core/lay_ctrl.h"
#include "core/vek_grf.h"
#include "core/zorbel_file.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/streams.h"
#include "player/Za_ctrl.h"
#include "testutil.h"

namespace fs = std::filesystem;
namespace keys = core::cmdkeys;
namespace head = core::headkeys;
using testutil::sj;

namespace {

// The root folder comes from the ZORBEL_SAMPLES environment variable; when it is unset, the
// relative path "samples" is resolved against the working directory. Either way the work lives in
// its "sample" subfolder.
fs::path SampleFolder() {
    const char* dir = std::getenv("ZORBEL_SAMPLES");
    return fs::path(dir ? dir : "samples") / "sample";
}

// The document under test is sample.zf3 inside the sample folder, and every document test loads it
// from there.
fs::path SamplePath() { return SampleFolder() / "sample.zf3"; }
// The library file is looked for beside the test binaries, which is where the programs' build puts
// it.
fs::path LibraryPath() { return fs::path(testutil::BinDir()) / "zorbelplay.zml"; }

// The document stores its text in code page 932, so names are converted to UTF-8 before they go
// into failure messages.
std::string Shown(const std::string& cp932) { return plat::ToUtf8(cp932); }

// One command with its place in the document. The index is zero-based, and count is the page's
// full command count, so the page's last command is the entry whose index equals count - 1.
struct PageCommand {
    std::string book, page;
    int32_t index = 0;
    int32_t count = 0;  // commands on the page
    core::TZorbelCommand command;

    // Gives a locator for failure messages: book and page shown as UTF-8, then " #", the index and
    // the keyword for the command's type.
    std::string Where() const {
        return Shown(book) + "/" + Shown(page) + " #" + std::to_string(index) + " " +
               core::TCommandCtrl::TypeToKeyword(command.Type);
    }
};

// Flattens one book into commands in page-list order, reusing a single TCommandCtrl. A command
// that GetCommand cannot read is dropped. Its index is then missing from the list, so a page whose
// last command fails to read has no entry with index == count - 1.
std::vector<PageCommand> CommandsOf(core::TZorbelFile& file, const std::string& book) {
    std::vector<PageCommand> all;
    core::TCommandCtrl ctrl;
    ctrl.File = &file;
    plat::TStringList pages;
    file.GetPageList(book, pages);
    for (int p = 0; p < pages.Count(); ++p) {
        // Book and page are both set before GetCount, so the count and the commands come from the
        // page just selected.
        ctrl.SetBookName(book);
        ctrl.SetPageName(pages[p]);
        const int32_t count = ctrl.GetCount();
        for (int32_t i = 0; i < count; ++i) {
            // The entry records the page's full count before its command is read, so the
            // last-command search by index works even when earlier commands were dropped.
            PageCommand entry{book, pages[p], i, count, {}};
            if (ctrl.GetCommand(i, entry.command)) all.push_back(entry);
        }
    }
    return all;
}

// Concatenates the books in book-list order. Commands of one page therefore stay adjacent, which
// the nesting test depends on when it detects a page change by comparing book and page.
std::vector<PageCommand> AllCommands(core::TZorbelFile& file) {
    std::vector<PageCommand> all;
    plat::TStringList books;
    file.GetBookList(books);
    for (int b = 0; b < books.Count(); ++b) {
        const std::vector<PageCommand> some = CommandsOf(file, books[b]);
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

// The names between pairs of the sign in a parameter value ("%a% + %b%" gives a and b). The
// signs are below the trail-byte range, so they never stand inside a double-byte character.
std::vector<std::string> SignedNames(const std::string& text, char sign) {
    std::vector<std::string> names;
    // At each step `at` holds an opening sign. For "%a% + %b%", at = 0 and end = 2 give "a". The
    // search then resumes at 3, finds the opening sign at 6 and the closing one at 8, and gives
    // "b".
    size_t at = plat::FindChar(text, sign);
    while (at != std::string::npos) {
        const size_t end = plat::FindChar(text, sign, at + 1);
        // An opening sign with no partner is ignored, and the scan stops there.
        if (end == std::string::npos) break;
        // Two adjacent signs ("%%") give an empty name, which the declaration test then looks up
        // like any other name.
        names.push_back(text.substr(at + 1, end - at - 1));
        // Searching again only after the closing sign keeps text between pairs, such as " + ",
        // from being read as a name.
        at = plat::FindChar(text, sign, end + 1);
    }
    return names;
}

// ExtractFileExt keeps the dot, so the comparison is made against ".png" and ".mag" including it.
bool IsPng(const std::string& name) { return plat::SameText(plat::ExtractFileExt(name), ".png"); }
bool IsMag(const std::string& name) { return plat::SameText(plat::ExtractFileExt(name), ".mag"); }

// Loads the sample document afresh for each test and flattens every book into Commands. The tests
// then scan that list, or read head keys from File.
class SampleDocument : public testing::Test {
protected:
    // ASSERT failures in SetUp abort the test, so no test body runs against a missing or empty
    // document.
    void SetUp() override {
        ASSERT_TRUE(fs::exists(SamplePath())) << SamplePath();
        File.LoadFromFile(SamplePath());
        Commands = AllCommands(File);
        ASSERT_FALSE(Commands.empty());
    }

    // The player looks in the data folder first, then beside the document.
    fs::path DataFolder() {
        // The DataDirectory head key names a folder relative to the sample folder. With no key,
        // the folder named after the document's stem is used, here "sample".
        const std::string dataDirectory = File.ReadString(head::kZorbel, head::kDataDirectory, "");
        if (!dataDirectory.empty()) return SampleFolder() / Shown(dataDirectory);
        return SampleFolder() / SamplePath().stem();
    }

    // The name exactly as written, in one of the two folders; empty when in neither.
    fs::path FindPicture(const std::string& name) {
        // The data folder is tried before the sample folder, and the first regular file found
        // wins. A name found in neither folder gives an empty path.
        for (const fs::path& folder : {DataFolder(), SampleFolder()}) {
            const fs::path path = folder / Shown(name);
            if (fs::is_regular_file(path)) return path;
        }
        return {};
    }

    // Every picture a command or the opening names.
    std::set<std::string> PictureNames() {
        // A set drops names that several commands share. The opening is inserted even when the key
        // is absent, and the empty name this gives is rejected by the picture test.
        std::set<std::string> names;
        names.insert(File.ReadString(head::kZorbel, head::kOpening, ""));
        for (const PageCommand& c : Commands) {
            const core::TZorbelCommand& cmd = c.command;
            if (cmd.Type == core::ctGraphicDraw) names.insert(cmd.ReadString(keys::GraphicDraw::FileName, ""));
            // @LayerCtrl names a picture only when ImageChange is set. The clear word stands for
            // no file and is left out.
            if (cmd.Type == core::ctLayerCtrl && cmd.ReadBool(keys::LayerCtrl::ImageChange, false)) {
                const std::string name = cmd.ReadString(keys::LayerCtrl::ImageFileName, keys::LayerCtrl::ImageFileNameDefault);
                if (name != keys::LayerCtrl::ImageFileNameClear) names.insert(name);
            }
            // Dynamic layers name a picture only when their type is the image type.
            if (cmd.Type == core::ctDynamicLayer &&
                cmd.ReadString(keys::DynamicLayer::Type, "") == keys::DynamicLayer::TypeImage)
                names.insert(cmd.ReadString(keys::DynamicLayer::ImageFileName, ""));
        }
        return names;
    }

    // The loaded sample document, which SetUp fills before each test.
    core::TZorbelFile File;
    // Every readable command of every book, in book, page and index order.
    std::vector<PageCommand> Commands;
};

TEST_F(SampleDocument, IsCodePage932TextWithCrLfAfterEveryLine) {
    // The raw bytes are checked here, not the parsed document, because line endings and encoding
    // are lost by parsing.
    const std::string bytes = testutil::ReadFileBytes(SamplePath().native());
    // rfind with start position 0 only matches at the very beginning, so this is a prefix test for
    // "///".
    ASSERT_EQ(bytes.rfind("///", 0), 0u) << "the player recognises a document by its first bytes";
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
    // Each LF must follow a CR, and each CR must precede an LF, so both lone forms fail at their
    // byte offset.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "lone LF at byte " << i;
        }
        if (bytes[i] == '\r') {
            ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "lone CR at byte " << i;
        }
    }
    // The document must also end with a CRLF, so its last line is terminated like the others.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // A file saved as UTF-8 by mistake would not come back unchanged.
    EXPECT_TRUE(plat::FromUtf8(plat::ToUtf8(bytes)) == bytes) << "not code page 932 text";
    // The start book's name is searched in the converted text as a sign that the conversion read
    // Japanese correctly.
    EXPECT_NE(plat::ToUtf8(bytes).find("スタートブック"), std::string::npos);
}

TEST_F(SampleDocument, HeadKeysLetThePlayerOpenIt) {
    EXPECT_EQ(File.ReadString(head::kZorbel, head::kFileType, ""), head::kFileTypeValue);
    // The command version may not exceed 19; an absent key reads as the library default.
    EXPECT_LE(File.ReadInteger(head::kZorbel, head::kCommandVersion, head::kCommandVersionDefault), 19);
    EXPECT_FALSE(File.ReadString(head::kZorbel, head::kTitle, "").empty()) << "the window caption";
    EXPECT_EQ(File.ReadInteger(head::kZorbel, head::kImageWidth, head::kImageWidthDefault), 640);
    EXPECT_EQ(File.ReadInteger(head::kZorbel, head::kImageHeight, head::kImageHeightDefault), 480);
    const std::string opening = File.ReadString(head::kZorbel, head::kOpening, "");
    EXPECT_FALSE(opening.empty() || opening == head::kDefaultFileWord) << "the player shows no opening picture then";
    // When the start book and start page keys are absent, these fallback names are used, so the
    // check still names a page.
    const std::string book = File.ReadString(head::kZorbel, head::kStartBook, sj("スタートブック"));
    const std::string page = File.ReadString(head::kZorbel, head::kStartPage, sj("スタートページ"));
    EXPECT_TRUE(File.PageExists(book, page)) << Shown(book) << "/" << Shown(page);
    EXPECT_FALSE(File.BookExists("_system")) << "a book _system of its own would hide the library's";
    // The default of 1 makes a missing DebugMode key fail too; only an explicit 0 passes.
    EXPECT_EQ(File.ReadInteger(head::kZorbel, head::kDebugMode, 1), 0) << "the debug window is for a copy";
}

TEST_F(SampleDocument, EveryCommandIsKnownAndEveryBlockCloses) {
    // The current book and page, with the running @if level for that page.
    std::string book, page;
    int32_t level = 0;
    // Run at each page change and once after the loop, so every page, the last one included, must
    // end with the level back at 0.
    auto closePage = [&] { EXPECT_EQ(level, 0) << "unclosed @if on " << Shown(book) << "/" << Shown(page); };
    for (const PageCommand& c : Commands) {
        // A page change is seen by comparing names, which works because AllCommands keeps each
        // page's commands together.
        if (c.book != book || c.page != page) {
            if (!book.empty()) closePage();
            book = c.book;
            page = c.page;
            level = 0;
        }
        // Known command types lie between ctRem and ctSystem inclusive, and anything outside that
        // range counts as an unknown keyword.
        EXPECT_GE(c.command.Type, core::ctRem) << c.Where() << ": unknown keyword";
        EXPECT_LE(c.command.Type, core::ctSystem) << c.Where();
        // NestLevel works out the command's depth from its type and the running level. That depth
        // must match the Depth the parser stored, and must not go below 0.
        const int32_t depth = core::TCommandCtrl::NestLevel(c.command.Type, level);
        EXPECT_EQ(depth, c.command.Depth) << c.Where();
        EXPECT_GE(depth, 0) << c.Where() << ": @else or @endif without @if";
    }
    closePage();
}

TEST_F(SampleDocument, EveryMoveAndCallTargetExists) {
    // Counts every target that is checked, so a sample with no flow at all fails at the end.
    int flows = 0;
    for (const PageCommand& c : Commands) {
        const core::TZorbelCommand& cmd = c.command;
        std::string book, page;
        // Only @Move, @Call and clickable dynamic layers carry a book and a page. Everything else
        // is skipped, apart from @Select.
        if (cmd.Type == core::ctMove) {
            book = cmd.ReadString(keys::Move::BookName, "");
            page = cmd.ReadString(keys::Move::PageName, "");
        } else if (cmd.Type == core::ctCall) {
            book = cmd.ReadString(keys::Call::BookName, "");
            page = cmd.ReadString(keys::Call::PageName, "");
        } else if (cmd.Type == core::ctDynamicLayer &&
                   cmd.ReadString(keys::DynamicLayer::ClickableMode, keys::DynamicLayer::ClickableModeDefault) !=
                       keys::DynamicLayer::ClickableModeNone) {
            book = cmd.ReadString(keys::DynamicLayer::ClickableBookName, "");
            page = cmd.ReadString(keys::DynamicLayer::ClickablePageName, "");
        } else if (cmd.Type == core::ctSelect) {
            // Choices go to pages of the book they are offered in; the first empty page ends them.
            for (int32_t n = 1; n <= keys::Select::MaxChoices; ++n) {
                const std::string choice = cmd.ReadString(keys::Select::Page(n), "");
                // Choices are numbered from 1. With choices 1 and 2 set and 3 empty, only two are
                // counted and checked.
                if (choice.empty()) break;
                ++flows;
                EXPECT_FALSE(cmd.ReadString(keys::Select::Text(n), "").empty()) << c.Where() << " choice " << n;
                // A choice target is looked up in the book the @Select stands in, since choices
                // only carry a page name.
                EXPECT_TRUE(File.PageExists(c.book, choice)) << c.Where() << " → " << Shown(choice);
            }
            continue;
        } else {
            continue;
        }
        ++flows;
        EXPECT_TRUE(File.PageExists(book, page)) << c.Where() << " → " << Shown(book) << "/" << Shown(page);
    }
    EXPECT_GT(flows, 0);
}

TEST_F(SampleDocument, EveryCalledPageEndsWithReturn) {
    // The set holds each called book and page pair once, however many @Call commands name it.
    std::set<std::pair<std::string, std::string>> called;
    for (const PageCommand& c : Commands)
        if (c.command.Type == core::ctCall)
            called.emplace(c.command.ReadString(keys::Call::BookName, ""), c.command.ReadString(keys::Call::PageName, ""));
    ASSERT_FALSE(called.empty());
    for (const auto& [book, page] : called) {
        // The page's last command is the entry with index == count - 1. An empty page, or one
        // whose last command did not read, yields no entry.
        const auto last = std::find_if(Commands.begin(), Commands.end(), [&](const PageCommand& c) {
            return c.book == book && c.page == page && c.index == c.count - 1;
        });
        ASSERT_NE(last, Commands.end()) << Shown(book) << "/" << Shown(page) << " is empty";
        EXPECT_EQ(last->command.Type, core::ctReturn) << last->Where() << ": a called page must return";
    }
}

// A page an item calls returns, or ends in a choice each of whose pages returns: the play then
// goes back to the wait the click came from.
TEST_F(SampleDocument, EveryPageAnItemCallsLeadsBackWithReturn) {
    // Linear search for a page's last command; it gives nullptr for a missing or empty page.
    const auto lastOf = [&](const std::string& book, const std::string& page) -> const PageCommand* {
        for (const PageCommand& c : Commands)
            if (c.book == book && c.page == page && c.index == c.count - 1) return &c;
        return nullptr;
    };
    int called = 0;
    for (const PageCommand& c : Commands) {
        const core::TZorbelCommand& cmd = c.command;
        // Only items whose click move is Call are checked. Items that move rather than call never
        // come back.
        if (cmd.Type != core::ctDynamicLayer ||
            cmd.ReadString(keys::DynamicLayer::ClickableMove, keys::DynamicLayer::ClickableMoveDefault) !=
                keys::DynamicLayer::ClickableMoveCall)
            continue;
        ++called;
        const std::string book = cmd.ReadString(keys::DynamicLayer::ClickableBookName, "");
        const PageCommand* last = lastOf(book, cmd.ReadString(keys::DynamicLayer::ClickablePageName, ""));
        ASSERT_NE(last, nullptr) << c.Where();
        // A page that ends in @Return is enough.
        if (last->command.Type == core::ctReturn) continue;
        // Otherwise the page must end in @Select, and each of its choice pages must end in
        // @Return.
        ASSERT_EQ(last->command.Type, core::ctSelect) << last->Where() << ": neither returns nor offers a choice";
        for (int32_t n = 1; n <= keys::Select::MaxChoices; ++n) {
            const std::string page = last->command.ReadString(keys::Select::Page(n), "");
            if (page.empty()) break;
            // Choice pages are looked up in the item's target book, the same book the @Select
            // stands in.
            const PageCommand* end = lastOf(book, page);
            ASSERT_NE(end, nullptr) << last->Where() << " choice " << n;
            EXPECT_EQ(end->command.Type, core::ctReturn) << end->Where();
        }
    }
    EXPECT_GE(called, 2) << "the record item and the star";
}

// A click on an item redraws the screen, which wipes the characters a message has revealed so
// far: no item the reader can click may answer while a message is being read. Only "Always"
// items answer at a message's waits.
TEST_F(SampleDocument, NoItemAnswersAClickWhileAMessageIsRead) {
    int clickable = 0;
    for (const PageCommand& c : Commands) {
        const core::TZorbelCommand& cmd = c.command;
        // Items whose clickable mode is None cannot be clicked, so their active mode does not
        // matter.
        if (cmd.Type != core::ctDynamicLayer ||
            cmd.ReadString(keys::DynamicLayer::ClickableMode, keys::DynamicLayer::ClickableModeDefault) ==
                keys::DynamicLayer::ClickableModeNone)
            continue;
        ++clickable;
        // An absent ActiveMode reads as the default, which must not be Always either.
        EXPECT_NE(cmd.ReadString(keys::DynamicLayer::ActiveMode, keys::DynamicLayer::ActiveModeDefault),
                  keys::DynamicLayer::ActiveModeAlways)
            << c.Where();
    }
    EXPECT_GE(clickable, 2) << "the record item and the star";
}

TEST_F(SampleDocument, ShowsCallsReturnsAndBranchesOnBothKindsOfVariable) {
    // A named predicate; the test passes only when every case matches at least one command.
    struct Case {
        const char* what;
        std::function<bool(const PageCommand&)> matches;
    };
    const std::vector<Case> cases = {
        {"@Call", [](const PageCommand& c) { return c.command.Type == core::ctCall; }},
        {"@Return", [](const PageCommand& c) { return c.command.Type == core::ctReturn; }},
        {"@Call from a called page",
         [](const PageCommand& c) { return c.command.Type == core::ctCall && c.book != sj("スタートブック"); }},
        {"@if on a number",
         [](const PageCommand& c) {
             // The variable type defaults when the key is absent, so an @if with no type counts
             // under whichever kind the default names.
             return c.command.Type == core::ctIf &&
                    c.command.ReadString(keys::If::VariableType, keys::If::VariableTypeDefault) == keys::If::VariableTypeValue;
         }},
        {"@if on a text",
         [](const PageCommand& c) {
             return c.command.Type == core::ctIf &&
                    c.command.ReadString(keys::If::VariableType, keys::If::VariableTypeDefault) == keys::If::VariableTypeString;
         }},
        {"@if inside @if", [](const PageCommand& c) { return c.command.Type == core::ctIf && c.command.Depth > 0; }},
        {"@else", [](const PageCommand& c) { return c.command.Type == core::ctElse; }},
        {"@Wait for a click alone",
         [](const PageCommand& c) {
             // A wait that only a click ends, with TimeBreak absent or false.
             return c.command.Type == core::ctWait && c.command.ReadBool(keys::Wait::InputBreak, false) &&
                    !c.command.ReadBool(keys::Wait::TimeBreak, false);
         }},
        {"@ValueCtrl", [](const PageCommand& c) { return c.command.Type == core::ctValueCtrl; }},
        {"@StringCtrl", [](const PageCommand& c) { return c.command.Type == core::ctStringCtrl; }},
    };
    for (const Case& c : cases) EXPECT_TRUE(std::any_of(Commands.begin(), Commands.end(), c.matches)) << c.what;
}

// What a user of the player must meet in the sample, each at least once.
TEST_F(SampleDocument, ShowsEveryFeatureOfThePlayer) {
    // Builds a predicate that matches one command type.
    const auto is = [](int32_t type) { return [type](const PageCommand& c) { return c.command.Type == type; }; };
    // Matches a message whose text contains the tag anywhere.
    const auto message = [](const std::string& tag) {
        return [tag](const PageCommand& c) {
            return c.command.Type == core::ctMessageDraw &&
                   c.command.ReadString(keys::MessageDraw::Text, "").find(tag) != std::string::npos;
        };
    };
    // Matches one command type whose key has exactly the given word.
    const auto word = [](int32_t type, const char* key, const char* value) {
        return [=](const PageCommand& c) { return c.command.Type == type && c.command.ReadString(key, "") == value; };
    };
    // Counts the leading run of non-empty choice pages, stopping at MaxChoices or at the first
    // gap.
    const auto choices = [](const core::TZorbelCommand& cmd) {
        int32_t n = 0;
        while (n < keys::Select::MaxChoices && !cmd.ReadString(keys::Select::Page(n + 1), "").empty()) ++n;
        return n;
    };
    struct Case {
        const char* what;
        std::function<bool(const PageCommand&)> matches;
    };
    const std::vector<Case> cases = {
        {"a key wait in a message", message("<KEY>")},
        {"a timed wait in a message", message("<W")},
        {"a message longer than its area (page wait)",
         [](const PageCommand& c) {
             const std::string text = c.command.ReadString(keys::MessageDraw::Text, "");
             // A text holding six or more '#' characters is taken as longer than its area.
             return c.command.Type == core::ctMessageDraw && std::count(text.begin(), text.end(), '#') >= 6;
         }},
        {"a message naming the player", message(sj("$名前$"))},
        {"@StringInput", is(core::ctStringInput)},
        {"a choice of three",
         [&](const PageCommand& c) {
             // Exactly three choices with no timeout, so it stays apart from the timed case.
             return c.command.Type == core::ctSelect && choices(c.command) == 3 &&
                    !c.command.ReadBool(keys::Select::Timeout, false);
         }},
        {"a timed choice with its gauge",
         [](const PageCommand& c) {
             // The gauge defaults to true, so a timed choice with no TimerGauge key also counts.
             return c.command.Type == core::ctSelect && c.command.ReadBool(keys::Select::Timeout, false) &&
                    c.command.ReadInteger(keys::Select::Time, 0) > 0 && c.command.ReadBool(keys::Select::TimerGauge, true);
         }},
        {"a clickable item that calls",
         [](const PageCommand& c) {
             // ClickableMove is read with an empty default here, so only an explicit Call matches.
             return c.command.Type == core::ctDynamicLayer &&
                    c.command.ReadString(keys::DynamicLayer::ClickableMove, "") == keys::DynamicLayer::ClickableMoveCall &&
                    !c.command.ReadBool(keys::DynamicLayer::ClickableKeepExecuteMode, false);
         }},
        {"a clickable item that keep-calls at a wait",
         [](const PageCommand& c) {
             return c.command.Type == core::ctDynamicLayer &&
                    c.command.ReadString(keys::DynamicLayer::ActiveMode, "") == keys::DynamicLayer::ActiveModeWaiting &&
                    c.command.ReadBool(keys::DynamicLayer::ClickableKeepExecuteMode, false);
         }},
        {"@DynamicLayerClear", is(core::ctDynamicLayerClear)},
        {"@Wait that time or input ends",
         [](const PageCommand& c) {
             return c.command.Type == core::ctWait && c.command.ReadBool(keys::Wait::TimeBreak, false) &&
                    c.command.ReadBool(keys::Wait::InputBreak, false);
         }},
        {"endless music",
         [](const PageCommand& c) {
             // A Loop value of 0 stands for endless play, and an absent key also reads as 0.
             return c.command.Type == core::ctMusic && c.command.ReadInteger(keys::Music::Loop, 0) == 0;
         }},
        {"@MusicStop", is(core::ctMusicStop)},
        {"a sound", is(core::ctSound)},
        {"@LayerCtrl", is(core::ctLayerCtrl)},
        {"full screen", word(core::ctSystem, keys::System::Command, keys::System::CommandFullScreen)},
        {"back to the window", word(core::ctSystem, keys::System::Command, keys::System::CommandWindowMode)},
        {"AutoSave", word(core::ctSaveCtrl, keys::SaveCtrl::Command, keys::SaveCtrl::CommandAutoSave)},
        {"AutoLoad", word(core::ctSaveCtrl, keys::SaveCtrl::Command, keys::SaveCtrl::CommandAutoLoad)},
        {"SaveValue", word(core::ctSaveCtrl, keys::SaveCtrl::Command, keys::SaveCtrl::CommandSaveValue)},
        {"LoadValue", word(core::ctSaveCtrl, keys::SaveCtrl::Command, keys::SaveCtrl::CommandLoadValue)},
    };
    for (const Case& c : cases) EXPECT_TRUE(std::any_of(Commands.begin(), Commands.end(), c.matches)) << c.what;
}

// Choices, items and message areas lie inside the 640 x 480 window; save files are bare names.
TEST_F(SampleDocument, AreasLieInsideTheWindowAndSaveNamesAreBare) {
    // QRect's right edge is left + width - 1, so this window covers x 0 to 639 and y 0 to 479.
    const QRect window(0, 0, 640, 480);
    int areas = 0;
    for (const PageCommand& c : Commands) {
        const core::TZorbelCommand& cmd = c.command;
        QRect area;
        // A choice's height is not read from the command: 20 * 3 = 60 pixels is used.
        if (cmd.Type == core::ctSelect)
            area = QRect(cmd.ReadInteger(keys::Select::AreaLeft, 0), cmd.ReadInteger(keys::Select::AreaTop, 0),
                         cmd.ReadInteger(keys::Select::AreaWidth, 0), 20 * 3);
        else if (cmd.Type == core::ctDynamicLayer)
            area = QRect(cmd.ReadInteger(keys::DynamicLayer::AreaLeft, 0), cmd.ReadInteger(keys::DynamicLayer::AreaTop, 0),
                         cmd.ReadInteger(keys::DynamicLayer::AreaWidth, 0), cmd.ReadInteger(keys::DynamicLayer::AreaHeight, 0));
        else if (cmd.Type == core::ctMessageDraw && cmd.ReadBool(keys::MessageDraw::LayerMove, false))
            area = QRect(cmd.ReadInteger(keys::MessageDraw::AreaLeft, 0), cmd.ReadInteger(keys::MessageDraw::AreaTop, 0),
                         cmd.ReadInteger(keys::MessageDraw::AreaWidth, 0), cmd.ReadInteger(keys::MessageDraw::AreaHeight, 0));
        else if (cmd.Type == core::ctSaveCtrl) {
            const std::string name = cmd.ReadString(keys::SaveCtrl::FileName, "");
            // An empty file name is skipped; any other must be a bare name.
            if (!name.empty()) {
                EXPECT_TRUE(plat::IsBareName(name)) << c.Where();
            }
            // Save commands have no area, so they do not count toward the areas total.
            continue;
        } else
            continue;
        ++areas;
        // An area with zero or negative width or height is empty, so a missing size key fails
        // here.
        EXPECT_FALSE(area.isEmpty()) << c.Where();
        // contains needs the whole area inside. Left 600 with width 40 ends at 639 and passes;
        // width 41 ends at 640 and fails.
        EXPECT_TRUE(window.contains(area)) << c.Where();
    }
    // More than five areas must have been checked.
    EXPECT_GT(areas, 5);
}

TEST_F(SampleDocument, UsesEveryTransitionEffect) {
    std::set<std::string> used;
    for (const PageCommand& c : Commands)
        if (c.command.Type == core::ctGraphicDraw) {
            // A command with no effect key counts as using the default effect.
            const std::string effect = c.command.ReadString(keys::GraphicDraw::EffectType, keys::GraphicDraw::EffectTypeDefault);
            EXPECT_NE(std::find(keys::GraphicDraw::EffectTypeWords.begin(), keys::GraphicDraw::EffectTypeWords.end(), effect),
                      keys::GraphicDraw::EffectTypeWords.end())
                << c.Where() << ": unknown effect " << effect;
            used.insert(effect);
        }
    // Each known effect word must appear among the used ones.
    for (const char* word : keys::GraphicDraw::EffectTypeWords) EXPECT_TRUE(used.count(word)) << word;
}

TEST_F(SampleDocument, EveryVariableItUsesIsDeclared) {
    plat::TStringList numbers, texts;
    // Number variables are the keys of the ValueFlag head section and text variables the keys of
    // StringFlag, and both lists must be non-empty.
    File.GetHeadKeys(head::kValueFlag, numbers);
    File.GetHeadKeys(head::kStringFlag, texts);
    ASSERT_GT(numbers.Count(), 0);
    ASSERT_GT(texts.Count(), 0);
    int uses = 0;
    for (const PageCommand& c : Commands)
        for (int i = 0; i < c.command.Params.Count(); ++i) {
            // Every parameter value is scanned, whatever its key, so a name in any field must be
            // declared.
            const std::string value = c.command.Params.ValueFromIndex(i);
            // Names between '%' must be number variables, and names between '$' must be text
            // variables.
            for (const std::string& name : SignedNames(value, '%')) {
                ++uses;
                EXPECT_GE(numbers.IndexOf(name), 0) << c.Where() << ": %" << Shown(name) << "% is not declared";
            }
            for (const std::string& name : SignedNames(value, '$')) {
                ++uses;
                EXPECT_GE(texts.IndexOf(name), 0) << c.Where() << ": $" << Shown(name) << "$ is not declared";
            }
        }
    EXPECT_GT(uses, 0);
}

TEST_F(SampleDocument, EveryLayerItNamesIsDefined) {
    core::TLayerCtrl layers;
    // The layer controller reads the document's layer definitions to answer Exists.
    layers.SetFile(&File);
    for (const PageCommand& c : Commands) {
        std::string layer;
        // Each command falls back to its own default layer when its layer key is absent.
        if (c.command.Type == core::ctGraphicDraw)
            layer = c.command.ReadString(keys::GraphicDraw::Layer, keys::GraphicDraw::LayerDefault());
        else if (c.command.Type == core::ctLayerCtrl)
            layer = c.command.ReadString(keys::LayerCtrl::Name, keys::LayerCtrl::NameDefault);
        else if (c.command.Type == core::ctMessageDraw)
            layer = c.command.ReadString(keys::MessageDraw::Layer, keys::MessageDraw::LayerDefault());
        else
            continue;
        // The text layer is accepted without a definition of its own.
        EXPECT_TRUE(layers.Exists(layer) || layer == keys::TextLayerName()) << c.Where() << ": layer " << Shown(layer);
    }
}

TEST_F(SampleDocument, EveryPictureItNamesIsThereAndLoads) {
    const std::set<std::string> names = PictureNames();
    // At least five distinct pictures are expected, the opening included.
    EXPECT_GE(names.size(), 5u);
    bool mag = false;
    for (const std::string& name : names) {
        SCOPED_TRACE(Shown(name));
        ASSERT_FALSE(name.empty());
        EXPECT_TRUE(plat::IsBareName(name));
        const fs::path path = FindPicture(name);
        ASSERT_FALSE(path.empty()) << "not in the sample's folders";
        // PNG pictures are decoded to prove they load.
        if (IsPng(name)) {
            core::TVekGraphic picture;
            EXPECT_TRUE(picture.LoadFromFile(path));
        } else {
            // A MAG picture is only found here; its decoding is checked in its own test.
            ASSERT_TRUE(IsMag(name)) << "the player reads PNG and MAG without plug-ins";
            mag = true;
        }
    }
    EXPECT_TRUE(mag) << "the sample shows one MAG picture";
}

TEST_F(SampleDocument, EveryTuneAndSoundItNamesIsOursAndThere) {
    std::set<std::string> names;
    for (const PageCommand& c : Commands) {
        if (c.command.Type == core::ctMusic) names.insert(c.command.ReadString(keys::Music::FileName, ""));
        if (c.command.Type == core::ctSound) names.insert(c.command.ReadString(keys::Sound::FileName, ""));
    }
    // Compared as exact sets, so an extra or a missing file name fails.
    EXPECT_EQ(names, (std::set<std::string>{"theme.mid", "chime.wav", "step.wav"}));
    // MIDI files begin with "MThd" and WAV files with "RIFF".
    const std::vector<std::pair<const char*, const char*>> starts = {
        {"theme.mid", "MThd"}, {"chime.wav", "RIFF"}, {"step.wav", "RIFF"}};
    for (const auto& [name, magic] : starts) {
        // These files are read from the sample folder itself, not the data folder.
        const std::string bytes = testutil::ReadFileBytes((SampleFolder() / name).native());
        EXPECT_EQ(bytes.rfind(magic, 0), 0u) << name;
    }
}

// Backgrounds fill the window and draw opaque; the character blends over them.
TEST_F(SampleDocument, PicturesHaveTheirSizeAndAlpha) {
    // Expected size and alpha mode for each picture; only the blended one has its alpha checked
    // pixel by pixel.
    struct Case {
        const char* name;
        int width, height;
        uint8_t alphaMode;
    };
    const Case cases[] = {
        {"opening.png", 640, 480, core::amNone}, {"bg_hill.png", 640, 480, core::amNone},
        {"bg_room.png", 640, 480, core::amNone}, {"bg_night.png", 640, 480, core::amNone},
        {"chara.png", 220, 400, core::amBlend},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::TVekGraphic picture;
        ASSERT_TRUE(picture.LoadFromFile(SampleFolder() / c.name));
        EXPECT_EQ(picture.GetWidth(), c.width);
        EXPECT_EQ(picture.GetHeight(), c.height);
        EXPECT_EQ(picture.AlphaMode, c.alphaMode);
        if (c.alphaMode != core::amBlend) continue;
        // The flags record whether any alpha value is 0, any is 255, and any lies in between.
        bool clear = false, solid = false, partial = false;
        for (int y = 0; y < picture.GetHeight(); ++y) {
            // Each alpha row holds one byte per pixel.
            const uint8_t* row = picture.Alpha->ScanLine(y);
            for (int x = 0; x < picture.GetWidth(); ++x) {
                clear |= row[x] == 0;
                solid |= row[x] == 255;
                partial |= row[x] > 0 && row[x] < 255;
            }
        }
        // All three must occur, so an alpha of only 0 and 255 fails.
        EXPECT_TRUE(clear && solid && partial) << "smooth edges on a transparent surround";
    }
}

TEST_F(SampleDocument, MagPictureDecodesToTheWindowSize) {
    const std::string bytes = testutil::ReadFileBytes((SampleFolder() / "evening.mag").native());
    // Views the file's bytes as unsigned bytes without copying them.
    const std::span<const uint8_t> file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // MagBmpSize gives the size of the BMP that MagToBmp writes, and the buffer is allocated to
    // that size.
    const size_t size = player::MagBmpSize(file);
    // 54 bytes of BMP headers (14 for the file, 40 for the info) plus a 16-colour palette of
    // 4-byte entries make 118 bytes, so any pixel data needs more than that.
    ASSERT_GT(size, 54u + 64u);
    std::vector<uint8_t> bmp(size);
    ASSERT_TRUE(player::MagToBmp(file, bmp));
    // Reads n bytes at `at` as a little-endian number. The bytes 80 02 00 00 at offset 18 give
    // 0x280 = 640.
    auto le = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | bmp[at + static_cast<size_t>(i)];
        return v;
    };
    // The BMP info header holds the width at 18, the height at 22 and the bits per pixel at 28.
    EXPECT_EQ(le(18, 4), 640u);
    EXPECT_EQ(le(22, 4), 480u);
    EXPECT_EQ(le(28, 2), 4u) << "16 colours";
    std::set<uint8_t> indexes;
    // Each byte after the palette holds two 4-bit pixels, high half first. Both halves are
    // collected as colour indexes.
    for (size_t i = 54 + 64; i < bmp.size(); ++i) {
        indexes.insert(bmp[i] >> 4);
        indexes.insert(bmp[i] & 0x0F);
    }
    // At least ten distinct indexes must occur.
    EXPECT_GE(indexes.size(), 10u) << "a picture, not a blank";
}

TEST(SampleWork, StaysUnderTwoMegabytes) {
    uintmax_t total = 0;
    // Every file under the sample folder counts, at any depth.
    for (const auto& entry : fs::recursive_directory_iterator(SampleFolder()))
        if (entry.is_regular_file()) total += entry.file_size();
    EXPECT_GT(total, 0u);
    // 2 MiB is 2097152 bytes, and the total must stay below it.
    EXPECT_LT(total, 2u * 1024u * 1024u);
}

// ---------------------------------------------------------------- the player library

class PlayerLibrary : public testing::Test {
protected:
    // Opens the library archive, extracts system.zf3, keeps its raw bytes and loads it as a
    // document. Reader stays open so that later tests can load pictures from it.
    void SetUp() override {
        ASSERT_TRUE(fs::exists(LibraryPath())) << LibraryPath() << " is built with the programs";
        // The archive must start with the "QY3LIB" signature before it is opened.
        ASSERT_TRUE(core::SFileEx_FileStartsWith(LibraryPath(), "QY3LIB"));
        // The archive functions return 1 on success, and the opened reader fills Reader.
        ASSERT_EQ(core::SFileEx_OpenReader(LibraryPath(), Reader), 1);
        plat::TMemoryStream stream;
        ASSERT_EQ(core::SFileEx_ReadToMemoryStream(stream, "system.zf3", Reader), 1);
        // Exactly UncompressedSize bytes, the entry's length as stored in the archive, are copied
        // from the stream's memory into Document.
        Document.assign(stream.Memory(), static_cast<size_t>(core::SFileEx_FindEntryRecord(Reader, "system.zf3")->UncompressedSize));
        // The stream is rewound so that LoadFromStream reads from its first byte.
        stream.Seek(0, plat::SeekOrigin::Beginning);
        System.LoadFromStream(stream);
    }

    // The open library archive, from which the tests load pictures.
    core::SatchelReader Reader;
    // Kept raw so that its bytes can be checked without parsing.
    std::string Document;  // the bytes of system.zf3
    // The library's own document, holding its _system book.
    core::TZorbelFile System;
};

TEST_F(PlayerLibrary, HoldsItsDocumentAsCodePage932WithCrLf) {
    // The header id that was read must equal the signature checked in SetUp.
    EXPECT_STREQ(Reader.Header.Id, "QY3LIB");
    ASSERT_EQ(Document.rfind("///", 0), 0u);
    // Only LF is checked here: each must follow a CR.
    for (size_t i = 0; i < Document.size(); ++i) {
        if (Document[i] == '\n') {
            ASSERT_TRUE(i > 0 && Document[i - 1] == '\r') << "lone LF at byte " << i;
        }
    }
    EXPECT_EQ(Document.substr(Document.size() - 2), "\r\n");
    EXPECT_TRUE(plat::FromUtf8(plat::ToUtf8(Document)) == Document) << "not code page 932 text";
    EXPECT_EQ(System.ReadString(head::kZorbel, head::kFileType, ""), head::kFileTypeValue);
}

TEST_F(PlayerLibrary, EachSystemPageEndsWithReturn) {
    // All of _system's commands are read once, then split by page.
    const std::vector<PageCommand> commands = CommandsOf(System, "_system");
    for (const char* page : {"_init", "_timer", "_reload"}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(System.PageExists("_system", page));
        std::vector<PageCommand> own;
        // copy_if keeps the page's commands in order, so back() is the last one read.
        std::copy_if(commands.begin(), commands.end(), std::back_inserter(own), [&](const PageCommand& c) { return c.page == page; });
        ASSERT_FALSE(own.empty());
        // The page's last readable command must be @Return.
        EXPECT_EQ(own.back().command.Type, core::ctReturn) << "the player relies on the page returning";
        for (const PageCommand& c : own) {
            EXPECT_GE(c.command.Type, core::ctRem) << c.Where() << ": unknown keyword";
            // No @Move, @Wait or @Select may appear on these pages, and every command must stand
            // at depth 0, so no @if may occur there.
            EXPECT_NE(c.command.Type, core::ctMove) << c.Where() << ": would leave without returning";
            EXPECT_NE(c.command.Type, core::ctWait) << c.Where() << ": the library must not hold up the play";
            EXPECT_NE(c.command.Type, core::ctSelect) << c.Where();
            EXPECT_EQ(c.command.Depth, 0) << c.Where();
        }
    }
}

TEST_F(PlayerLibrary, WaitMarksAreTwoFramesWithAlphaThatFitALine) {
    for (const char* name : {"_keywait_char.png", "_pagewait_char.png"}) {
        SCOPED_TRACE(name);
        core::TVekGraphic mark;
        // Marks are loaded straight from the archive by name.
        ASSERT_TRUE(mark.LoadFromSatchel(name, Reader));
        // The two frames sit side by side, so the width must be even. A 48-pixel width gives two
        // frames of 24.
        EXPECT_EQ(mark.GetWidth() % 2, 0) << "two frames side by side";
        EXPECT_LE(mark.GetWidth() / 2, 24);
        EXPECT_LE(mark.GetHeight(), 20) << "stands on the bottom of a 16-point line";
        EXPECT_EQ(mark.AlphaMode, core::amBlend);
    }
}

// Each dynamic layer in _system shows a picture. Its frames lie across and its rows down, and each
// frame and row must match the command's area.
TEST_F(PlayerLibrary, PicturesItsPagesShowAreInsideAndMatchTheirFrames) {
    int shown = 0;
    for (const PageCommand& c : CommandsOf(System, "_system")) {
        if (c.command.Type != core::ctDynamicLayer) continue;
        ++shown;
        const std::string name = c.command.ReadString(keys::DynamicLayer::ImageFileName, "");
        SCOPED_TRACE(name);
        core::TVekGraphic picture;
        ASSERT_TRUE(picture.LoadFromSatchel(name, Reader));
        // Absent counts read as 1, meaning one frame and one row. Zero is rejected before the
        // divisions below.
        const int frames = c.command.ReadInteger(keys::DynamicLayer::ImageAnimeCount, 1);
        const int rows = c.command.ReadInteger(keys::DynamicLayer::ImageDivideCount, 1);
        ASSERT_GT(frames, 0);
        ASSERT_GT(rows, 0);
        // A 96-pixel picture with four frames has frames 24 wide, and the area width must then be
        // 24.
        EXPECT_EQ(picture.GetWidth() % frames, 0);
        EXPECT_EQ(picture.GetWidth() / frames, c.command.ReadInteger(keys::DynamicLayer::AreaWidth, 0));
        // Only the quotient is compared here: the height is not checked to divide by the row
        // count.
        EXPECT_EQ(picture.GetHeight() / rows, c.command.ReadInteger(keys::DynamicLayer::AreaHeight, 0));
    }
    EXPECT_GT(shown, 0) << "_timer shows its gauge";
}

// Imports the library's _system book into a fresh copy of the sample. Both the library pages and
// the sample's start page must then exist.
TEST_F(PlayerLibrary, ItsBookJoinsTheSampleAsThePlayerTakesIt) {
    core::TZorbelFile sample;
    sample.LoadFromFile(SamplePath());
    // The fixture's own File is not used, so importing here changes no other test's document.
    sample.ImportBook("_system", System);
    for (const char* page : {"_init", "_timer", "_reload"}) EXPECT_TRUE(sample.PageExists("_system", page)) << page;
    EXPECT_TRUE(sample.PageExists(sj("スタートブック"), sj("スタートページ")));
}

}  // namespace
