// links: zplayer
// The debug window of a work with DebugMode 1: beside the main window, it lists the position and
// the call stack, the layers and the variables, follows the play step by step, keeps the user's
// row while the state changes, and draws its rows in two columns.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <string>
#include <vector>

#include "core/archive/sfileex.h"
#include "platform/cp932.h"
#include "platform/testing/doubles.h"
#include "player/Rtm_main.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testutil::sj;
using player::TfrmDebugInfo;

namespace {

// Wraps command lines in the page markers of the story format; every line the callers pass already
// ends in CRLF, as the header lines do.
std::string Page(const std::string& name, const std::string& lines) {
    return "<Page=\"" + name + "\">\r\n" + lines + "<Page End>\r\n";
}

// Writes a QY3LIB satchel with the single entry system.zf3, whose _system book has an _init page
// that only returns. A failed ASSERT here leaves only this function, so the fixture goes on
// building.
void WriteLibrary(const fs::path& path) {
    core::SatchelWriter writer;
    core::SFileEx_InitWriter(writer);
    core::SFileEx_SetId(writer, "QY3LIB");
    ASSERT_EQ(core::SFileEx_CreateWriter(writer, path), 1);
    const std::string doc = sj("///\r\n<Head=\"Zorbel\">\r\n<Head End>\r\n<Book=\"_system\">\r\n" +
                               Page("_init", "@Return\r\n") + "<Book End>\r\n");
    ASSERT_EQ(core::SFileEx_BeginEntry(writer, "system.zf3"), 1);
    core::SFileEx_WriteEntry(doc.data(), 1, doc.size(), writer);
    ASSERT_EQ(core::SFileEx_EndEntry(writer), 1);
    ASSERT_EQ(core::SFileEx_FileSatchel_End(writer), 1);
}

// Builds a working folder with the library, a 20×20 red story/bg.png and story.zf3, then opens the
// main form on it. dir is declared before folder, so folder is initialised from a directory that
// already exists.
struct Debugged {
    testutil::TempDir dir;
    fs::path folder{dir.path()};
    plat::FakeClock clock{1000};
    plat::FakePump pump;
    plat::ScriptedDialogs dialogs;
    plat::FakeMedia media;
    std::unique_ptr<player::TfrmMain> form;

    // The mode text is pasted into the head unchanged, so an empty string gives the line
    // DebugMode= with no value.
    explicit Debugged(const std::string& debugMode = "1") {
        WriteLibrary(folder / "zorbelplay.zml");
        fs::create_directories(folder / "story");
        QImage picture(20, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(QString::fromStdString((folder / "story" / "bg.png").string()), "PNG");
        // Each test leaves this wait with FormMouseDown followed by Ticks(2).
        const std::string wait = "Wait.InputBreak=1\r\n@Wait\r\n";
        // Counting @Wait as index 0, the three @rem lines put @Call at index 4, so the frame it
        // pushes records 5 and the first wait shows index 1.
        const std::string start = wait + "@rem\r\n@rem\r\n@rem\r\nCall.BookName=b\r\nCall.PageName=sub\r\n@Call\r\n";
        // sub sets b before A, so the variable tab's order comes from sorting, not from the order
        // of assignment. The sixteen あ are what is left after the 32-byte cut, so xyz is dropped.
        // The second wait stops play while sub's call frame is still on the stack.
        const std::string sub =
            "ValueCtrl.ValueVar=%b%\r\nValueCtrl.LeftValue=2\r\n@ValueCtrl\r\n"
            "ValueCtrl.ValueVar=%A%\r\nValueCtrl.LeftValue=1\r\n@ValueCtrl\r\n"
            "StringCtrl.StringVar=$long$\r\nStringCtrl.Text=ああああああああああああああああxyz\r\n@StringCtrl\r\n"
            "GraphicDraw.FileName=bg.png\r\n@GraphicDraw\r\n" + wait + "@Return\r\n";
        const std::string doc = "///\r\n<Head=\"Zorbel\">\r\nFileType=QY3\r\nDebugMode=" + debugMode +
                                "\r\nStartBook=b\r\nStartPage=start\r\n<Head End>\r\n<Book=\"b\">\r\n" +
                                Page("start", start) + Page("sub", sub) + "<Book End>\r\n";
        testutil::WriteFileBytes((folder / "story.zf3").string(), sj(doc));
        form = std::make_unique<player::TfrmMain>(folder / "story.zf3", folder);
        form->show();
        // Three ticks bring the play to the first wait, where every test starts.
        Ticks(3);
    }

    // Each tick makes one MainTimerTimer call and then moves the fake clock by 200 ms. The loop
    // ends early once the pump reports termination.
    void Ticks(int n) {
        for (int i = 0; i < n && !pump.terminated; ++i) {
            form->MainTimerTimer();
            clock.Advance(200);
        }
    }

    // Dereferences DebugInfo, so use it only when DebugMode is 1.
    TfrmDebugInfo& Window() { return *form->DebugInfo; }

    // The items hold key texts such as Stack.PageName=start. FromUtf8 converts each one so that it
    // compares with the sj strings the tests expect.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int i = 0; i < Window().lstDebugInfo->count(); ++i)
            rows.push_back(plat::FromUtf8(Window().lstDebugInfo->item(i)->text().toStdString()));
        return rows;
    }
};

}  // namespace

TEST(DebugWindow, OnlyWithDebugModeOne) {
    for (const char* mode : {"0", "2", ""}) {
        Debugged d(mode);
        EXPECT_FALSE(d.form->DebugInfo) << mode;
    }
}

TEST(DebugWindow, OpensBesideTheMainWindow) {
    Debugged d;
    ASSERT_TRUE(d.form->DebugInfo);
    TfrmDebugInfo& w = d.Window();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("DebugInfo"));
    EXPECT_TRUE(w.windowFlags() & Qt::Tool);
    EXPECT_EQ(w.x(), d.form->x() + 640 + 32);
    EXPECT_EQ(w.y(), d.form->y());
    EXPECT_EQ(w.size(), QSize(331, 485));
    EXPECT_EQ(w.TabControl->count(), 3);
    EXPECT_EQ(w.TabControl->tabText(1), QString::fromUtf8("画面"));
    EXPECT_EQ(w.HeaderControl->sectionSize(0), 150);
    EXPECT_EQ(w.findChild<QListWidget*>(QStringLiteral("lstDebugInfo")), w.lstDebugInfo);
}

// The list texts use Stack.* keys, while RowOf gives the shown name, icon, value and blank flag of
// the same row.
TEST(DebugWindow, TheProcessTabFollowsTheStack) {
    Debugged d;
    TfrmDebugInfo& w = d.Window();
    // At the first wait the stack is empty: the position and one blank row.
    EXPECT_EQ(d.Rows(), (std::vector<std::string>{"Stack.BookName=b", "Stack.PageName=start", "Stack.CommandIndex=1",
                                                  "@StackBorder"}));
    EXPECT_EQ(w.RowOf(0).Name, sj("ブック名"));
    EXPECT_EQ(w.RowOf(0).Icon, 1);
    EXPECT_EQ(w.RowOf(1).Name, sj("ページ名"));
    EXPECT_EQ(w.RowOf(2).Name, sj("行番号"));
    EXPECT_EQ(w.RowOf(2).Value, "1");
    EXPECT_TRUE(w.RowOf(3).Blank);

    // The click ends the first wait, and two ticks run through @Call on to the wait in sub.
    d.form->FormMouseDown(Qt::LeftButton);
    d.Ticks(2);
    // The @Call at index 4 left its frame: the command after it, its page and book.
    EXPECT_EQ(d.Rows(), (std::vector<std::string>{"Stack.BookName=b", "Stack.PageName=sub", "Stack.CommandIndex=5",
                                                  "@StackBorder", "Stack.CommandIndex=5", "Stack.PageName=start",
                                                  "Stack.BookName=b", "@StackBorder"}));
    // Row 4 opens the caller's frame, which is listed in reverse order: index, page, book. So its
    // name is the line-number label and its value is the return index 5.
    EXPECT_EQ(w.RowOf(4).Name, sj("行番号"));
    EXPECT_EQ(w.RowOf(4).Value, "5");
    EXPECT_TRUE(w.RowOf(7).Blank);
}

TEST(DebugWindow, ScreenAndVariableTabs) {
    Debugged d;
    d.form->FormMouseDown(Qt::LeftButton);
    d.Ticks(2);
    TfrmDebugInfo& w = d.Window();
    w.TabControl->setCurrentIndex(1);
    // From the top layer down to the base; a hidden layer says so.
    EXPECT_EQ(d.Rows(), (std::vector<std::string>{sj("テキストレイヤー=非表示"), sj("背景レイヤー=bg.png"), "="}));
    // The hidden text layer has 非表示 as its value. The closing = row has an empty name and an empty
    // value.
    EXPECT_EQ(w.RowOf(0).Value, sj("非表示"));
    EXPECT_EQ(w.RowOf(1).Icon, 4);
    w.TabControl->setCurrentIndex(2);
    // Sorted without regard to case; a long value is cut where a character ends within 32 bytes.
    EXPECT_EQ(d.Rows(), (std::vector<std::string>{"A=1", "b=2", sj("long=ああああああああああああああああxyz")}));
    EXPECT_EQ(w.RowOf(0).Icon, 6);
    EXPECT_EQ(w.RowOf(2).Icon, 7);
    // RowOf holds the cut value, while the list text keeps the whole string with xyz.
    EXPECT_EQ(w.RowOf(2).Value, sj("ああああああああああああああああ"));
}

// A refresh keeps the current row while it is still in range. A tab switch resets it to 0 only
// when the old row lies past the end of the new list.
TEST(DebugWindow, TheSelectedRowStaysWhileThePlayGoesOn) {
    Debugged d;
    TfrmDebugInfo& w = d.Window();
    w.lstDebugInfo->setCurrentRow(2);
    d.form->FormMouseDown(Qt::LeftButton);
    d.Ticks(2);
    EXPECT_EQ(w.lstDebugInfo->currentRow(), 2) << "refreshed at every step, the row stays";
    w.lstDebugInfo->setCurrentRow(6);
    w.TabControl->setCurrentIndex(2);  // three rows: back to the first
    EXPECT_EQ(w.lstDebugInfo->currentRow(), 0);
    w.lstDebugInfo->setCurrentRow(1);
    w.TabControl->setCurrentIndex(0);
    EXPECT_EQ(w.lstDebugInfo->currentRow(), 1);
}

// Draws rows straight into a 300×16 image. It then counts pixels with grey below 100 on each side
// of x 150, which is the width of the first header section.
TEST(DebugWindow, RowsAreDrawnInTwoColumns) {
    Debugged d;
    TfrmDebugInfo& w = d.Window();
    // With no current row, row 0 is painted unselected.
    w.lstDebugInfo->setCurrentRow(-1);
    QImage row(300, 16, QImage::Format_RGB32);
    const auto dark = [&](int from, int to) {
        int count = 0;
        for (int y = 0; y < row.height(); ++y)
            for (int x = from; x < to; ++x)
                if (qGray(row.pixel(x, y)) < 100) ++count;
        return count;
    };
    {
        // The painter ends at the close of the block, before the pixels are read.
        QPainter painter(&row);
        w.lstDebugInfoDrawItem(painter, 0, row.rect());
    }
    EXPECT_GT(dark(16, 150), 0) << "the name";
    EXPECT_GT(dark(150, 300), 0) << "the value";
    EXPECT_GE(w.lstDebugInfoMeasureItem(0), 16);
    {
        QPainter painter(&row);
        // Row 3 is the @StackBorder row at the first wait.
        w.lstDebugInfoDrawItem(painter, 3, row.rect());
    }
    EXPECT_EQ(dark(0, 300), 0) << "the border row is blank";
}
