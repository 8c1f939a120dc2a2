// links: zeditor Qt6::Test
// The user palette (its file, index, entries) and the dialog dispatcher, alone and from the
// main window: storing, renaming, deleting and entering palette commands, and a damaged file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/Cmd_pal.h"
#include "editor_testing.h"
#include "platform/errors.h"
#include "testutil.h"
#include "window_driver.h"

namespace fs = std::filesystem;
using editor::CenterOnOwner;
using editor::TCommandPalette;
using editor::TfrmMain;
using testutil::sj;

namespace {

// BuildIndex runs after the lines are set, so Count and the titles come from the text given.
TCommandPalette FromText(const std::string& text) {
    TCommandPalette palette;
    palette.Lines.SetText(text);
    palette.BuildIndex();
    return palette;
}

// Reads titles only through GetTitle for 0..Count-1, so it shows what the index holds, not every
// entry in Lines.
std::vector<std::string> Titles(const TCommandPalette& palette) {
    std::vector<std::string> titles;
    for (int i = 0; i < palette.Count; ++i) titles.push_back(palette.GetTitle(i));
    return titles;
}

}  // namespace

// The text has one lead line, then 130 entries of three lines each (title, parameter, keyword).
// That makes 391 lines, of which only 128 entries are indexed.
TEST(Palette, IndexHoldsTheFirst128EntriesAndLaterOnesMoveUp) {
    std::string text = "lead line\r\n";
    for (int i = 0; i < 130; ++i) text += "#e" + std::to_string(i) + "\r\nrem.Text=" + std::to_string(i) + "\r\n@rem\r\n";
    TCommandPalette palette = FromText(text);
    EXPECT_EQ(palette.Count, 128);
    EXPECT_EQ(palette.GetTitle(127), "e127");
    core::TZorbelCommand command;
    command.Type = core::ctReturn;
    // Add appends to Lines even with the index full, so e128, e129 and "added" exist in the text
    // but not in the index.
    palette.Add("added", command);
    EXPECT_EQ(palette.Count, 128);  // written, not shown
    // With no parameters, "#added" is followed only by its keyword line, so the title sits second
    // from the end.
    EXPECT_EQ(palette.Lines[palette.Lines.Count() - 2], "#added");
    ASSERT_TRUE(palette.Delete(0));
    // Deleting e0 removes its three lines and reindexes, so e128 moves up into slot 127. The line
    // before the first "#" is never part of an entry.
    EXPECT_EQ(palette.GetTitle(127), "e128");
    EXPECT_EQ(palette.Lines[0], "lead line");
    // -1 and 128 sit just outside 0..127. Every accessor answers empty, 0 or false instead of
    // failing.
    for (int outside : {-1, 128}) {
        EXPECT_EQ(palette.GetTitle(outside), "");
        EXPECT_EQ(palette.GetCommandType(outside), 0);
        EXPECT_FALSE(palette.SetTitle(outside, "x"));
        EXPECT_FALSE(palette.Delete(outside));
    }
}

TEST(Palette, EntriesKeepTheirLinesAndTypes) {
    TCommandPalette palette = FromText("#one\r\nrem.Text=a\r\n@rem\r\n#two\r\nSound.FileName=s.wav\r\n@Sound\r\n"
                                       "#three\r\n@MusicStop\r\n#unknown\r\nx=1\r\n@unknown\r\n#open\r\nk=v\r\n");
    EXPECT_EQ(Titles(palette), (std::vector<std::string>{"one", "two", "three", "unknown", "open"}));
    // A keyword with no known command type, or a missing keyword, gives type 0.
    const int types[] = {core::ctRem, core::ctSound, core::ctMusicStop, 0, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(palette.GetCommandType(i), types[i]) << i;
    ASSERT_TRUE(palette.Delete(1));
    EXPECT_EQ(palette.Lines.Text(), "#one\r\nrem.Text=a\r\n@rem\r\n#three\r\n@MusicStop\r\n#unknown\r\nx=1\r\n@unknown\r\n"
                                    "#open\r\nk=v\r\n");
    // An empty title still leaves the "#" marker, so the entry and Count survive.
    ASSERT_TRUE(palette.SetTitle(0, ""));
    EXPECT_EQ(palette.Lines[0], "#");
    EXPECT_EQ(palette.Count, 4);
    // An entry without a keyword line runs to the end.
    ASSERT_TRUE(palette.Delete(3));
    // After deleting "two" and "open", the lines left are "#", rem.Text=a, @rem, #three,
    // @MusicStop, #unknown, x=1 and @unknown, which makes 8. Both lines of "open" went, with no
    // keyword to end them.
    EXPECT_EQ(palette.Lines.Count(), 8);

    edtest::Services services;
    core::TZorbelCommand command;
    // Index 1 is now "three", since "two" was deleted above.
    EXPECT_TRUE(palette.GetCommand(nullptr, 1, command));  // @MusicStop: no dialog, no question
    EXPECT_EQ(command.Type, core::ctMusicStop);
    EXPECT_EQ(command.Params.Count(), 0);
    // The command is still filled from the entry's lines even though the call reports false.
    EXPECT_FALSE(palette.GetCommand(nullptr, 2, command));  // "@unknown": nothing edits it
    EXPECT_EQ(command.Params.Lines(), std::vector<std::string>{"x=1"});
    // The queued answer feeds the rem input query that GetCommand opens for entry 0.
    services.dialogs.Queue(plat::mrOk, "b");
    EXPECT_TRUE(palette.GetCommand(nullptr, 0, command));
    EXPECT_EQ(command.ReadString("rem.Text", ""), "b");
    EXPECT_TRUE(services.dialogs.boxes.size() == 1u && services.dialogs.boxes[0].what == "input");
}

TEST(Palette, AddWritesTheParametersAndTheKeyword) {
    TCommandPalette palette;
    core::TZorbelCommand command;
    command.Type = core::ctSound;
    command.WriteString("Sound.FileName", "a.wav");
    command.WriteBool("Sound.Wait", true);
    palette.Add(sj("効果音"), command);
    command.Clear();
    palette.Add("none", command);
    EXPECT_EQ(palette.Lines.Text(), sj("#効果音\r\nSound.FileName=a.wav\r\nSound.Wait=1\r\n@Sound\r\n#none\r\n@unknown\r\n"));
}

// Sweeps one type past each end of the known range. Each type is either accepted outright, edited
// by a dialog, or refused.
TEST(Dispatcher, EveryTypeHasItsHandlingAndMissingDialogsOpenNothing) {
    edtest::Services services;
    TCommandPalette palette;
    for (int32_t type = -1; type <= 27; ++type) {
        SCOPED_TRACE(type);
        // These five types need no editing and are accepted as they are.
        const bool accepted = type == core::ctElse || type == core::ctEndif || type == core::ctMusicStop ||
                              type == core::ctReturn || type == core::ctSystem;
        // Types 2 to 24 have dialog entries, except the accepted ones and these three. A dialog
        // entry may still have no launcher, and then EditCommand opens nothing and returns false.
        const bool dialog = type >= 2 && type <= 24 && !accepted && type != core::ctEffect &&
                            type != core::ctGraphicCtrl && type != core::ctWindowShow;
        const editor::TCommandDialogEntry& entry = editor::CommandDialogFor(type);
        EXPECT_EQ(entry.kind == editor::TDialogKind::Dialog, dialog);
        if (dialog) {
            EXPECT_NE(entry.form, nullptr);
        }
        const bool launches = entry.launch != nullptr;
        EXPECT_TRUE(!launches || dialog);
        // CanEdit agrees with what EditCommand can do: accept outright, run the rem query, or
        // launch a dialog.
        EXPECT_EQ(TCommandPalette::CanEdit(type), accepted || type == core::ctRem || launches);
        core::TZorbelCommand command;
        command.Type = type;
        command.WriteString("keep", "1");
        services.dialogs.boxes.clear();
        // A dialog that is part of the editor opens; closing it keeps the command.
        if (launches) {
            // The zero-delay timer fires inside the dialog's modal loop and rejects it, so
            // EditCommand returns instead of waiting for a user.
            QTimer::singleShot(0, [] {
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
            });
        }
        EXPECT_EQ(palette.EditCommand(nullptr, command), accepted);
        // Only rem asks through the dialog service. Every other type leaves no box behind.
        if (type != core::ctRem) {
            EXPECT_TRUE(services.dialogs.boxes.empty());
        }
        // No path, including refusal and a rejected dialog, touches the existing parameters.
        EXPECT_EQ(command.Params.Lines(), std::vector<std::string>{"keep=1"});
    }
    // The comment's input query: the text in, OK writes it, Cancel keeps the command.
    core::TZorbelCommand rem;
    rem.Type = core::ctRem;
    rem.WriteString("rem.Text", "old");
    services.dialogs.boxes.clear();
    services.dialogs.Queue(plat::mrOk, sj("新しい"));
    ASSERT_TRUE(palette.EditCommand(nullptr, rem));
    // The query is prefilled with the current comment text.
    EXPECT_EQ(services.dialogs.offered.back(), "old");
    EXPECT_EQ(services.dialogs.boxes[0].caption, sj("注釈の入力"));
    EXPECT_EQ(services.dialogs.boxes[0].text, sj("この項目はZorbelの動作に影響を与えません。"));
    EXPECT_EQ(rem.ReadString("rem.Text", ""), sj("新しい"));
    services.dialogs.Queue(plat::mrCancel);
    EXPECT_FALSE(palette.EditCommand(nullptr, rem));
    EXPECT_EQ(rem.ReadString("rem.Text", ""), sj("新しい"));
}

namespace {

// A dialog of the shape the dispatcher runs, counting what happens to it.
struct FakeDialog : QDialog {
    // The 200x100 size makes the centring offsets in the next test whole numbers.
    explicit FakeDialog(QWidget* owner) : QDialog(owner) {
        resize(200, 100);
        ++made;
    }
    ~FakeDialog() override { ++freed; }
    bool Execute(core::TZorbelCommand& command) {
        // Records the pointer RunDialog hands over, to prove the palette's ZorbelCtrl reaches the
        // dialog before Execute.
        seenCtrl = ZorbelCtrl;
        // Where it stands once shown, as a modal run shows it.
        show();
        seenAt = pos();
        hide();
        // Throwing after show/hide tests that RunDialog frees the dialog on the exception path
        // too.
        if (raise) throw std::runtime_error("failed");
        command.WriteString("done", "1");
        return true;
    }
    editor::TZorbelCtrl* ZorbelCtrl = nullptr;
    // Static counters keep their counts across both runs in the test, so made and freed can be
    // compared once at the end.
    static inline int made = 0, freed = 0;
    static inline bool raise = false;
    static inline editor::TZorbelCtrl* seenCtrl = nullptr;
    static inline QPoint seenAt;
};

}  // namespace

TEST(Dispatcher, ADialogRunIsCentredOnTheOwnerAndAlwaysFreed) {
    QWidget owner;
    owner.setGeometry(100, 50, 600, 400);
    TCommandPalette palette;
    // The pointer is only compared, never dereferenced, so any address stands in.
    palette.ZorbelCtrl = reinterpret_cast<editor::TZorbelCtrl*>(&owner);  // only passed on
    core::TZorbelCommand command;
    EXPECT_TRUE(palette.RunDialog<FakeDialog>(&owner, command));
    // Shown, the owner's position is that of its frame.
    EXPECT_EQ(FakeDialog::seenAt, owner.pos() + QPoint(300 - 100, 200 - 50));
    EXPECT_EQ(FakeDialog::seenCtrl, palette.ZorbelCtrl);
    EXPECT_EQ(command.ReadString("done", ""), "1");
    FakeDialog::raise = true;
    EXPECT_THROW(palette.RunDialog<FakeDialog>(&owner, command), std::runtime_error);
    // Both the normal run and the throwing run freed their dialog.
    EXPECT_EQ(FakeDialog::made, 2);
    EXPECT_EQ(FakeDialog::freed, 2);

    struct Case {
        QRect owner;
        QSize dialog;
        QPoint at;
    };
    // Position is the owner's centre minus half the dialog, using integer halves. 400-201/2=300
    // and 250-101/2=200. Case 2 gives (160-350, 105-250)=(-190,-145), shown moved to (0,0). Case 3
    // gives (-190, 500-50=450), where only x moves to 0.
    const Case cases[] = {
        {{100, 50, 600, 400}, {201, 101}, {100 + 300 - 100, 50 + 200 - 50}},
        {{10, 5, 300, 200}, {700, 500}, {0, 0}},  // larger than a window near the corner
        {{10, 400, 300, 200}, {700, 100}, {0, 450}},
    };
    for (const Case& c : cases) {
        QWidget placed;
        placed.setGeometry(c.owner);
        QWidget dialog;
        dialog.resize(c.dialog);
        CenterOnOwner(&placed, dialog);
        EXPECT_EQ(dialog.pos(), c.at);
    }
}

// Real dialogs at their real size must land centred on a shown 1100x800 owner.
TEST(Dispatcher, EveryDialogOpensCentredOnTheOwnerAtItsRealSize) {
    edtest::Services services;
    QWidget owner;
    owner.setGeometry(50, 50, 1100, 800);
    owner.show();
    // The owner's centre is (50+1100/2, 50+800/2) = (600, 450).
    const QPoint centre(50 + 550, 50 + 400);
    TCommandPalette palette;
    int dialogs = 0;
    for (int32_t type = 0; type <= core::ctSystem; ++type) {
        const editor::TCommandDialogEntry& entry = editor::CommandDialogFor(type);
        if (entry.launch == nullptr) continue;
        SCOPED_TRACE(entry.form);
        ++dialogs;
        QRect seen;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                seen = dialog->frameGeometry();
                dialog->reject();
            }
        });
        core::TZorbelCommand command;
        command.Type = type;
        EXPECT_FALSE(palette.EditCommand(&owner, command));
        // A null rectangle would mean no modal dialog opened for a type that has a launcher.
        ASSERT_FALSE(seen.isNull());
        // One pixel is allowed because an odd frame size cannot be centred exactly.
        EXPECT_LE(std::abs(seen.center().x() - centre.x()), 1) << seen.x() << "," << seen.y() << " " << seen.width();
        EXPECT_LE(std::abs(seen.center().y() - centre.y()), 1) << seen.x() << "," << seen.y() << " " << seen.height();
    }
    // Sixteen types have launchers, matching the entries counted.
    EXPECT_EQ(dialogs, 16);
}

TEST(Palette, WindowStoresRenamesDeletesAndEntersEntriesAndSavesThemWithTheDocument) {
    edtest::Services services;
    testutil::TempDir dir;
    const fs::path path = dir / "doc.zf3";
    edtest::WriteDocument(path, edtest::Document({"FileType=QY3"}, {"rem.Text=hello", "@rem", "@MusicStop"}));
    {
        TfrmMain form(path, dir / "program");
        form.resize(700, 500);
        form.show();
        edtest::ClickPage(form, "スタートブック", "スタートページ");
        edtest::ClickRow(form, 0);
        services.dialogs.Queue(plat::mrOk, sj("挨拶"));
        // Storing from the popup on row 0 saves the rem command under the queued title.
        edtest::PopupCommand(form.lstCmdList->viewport(), form.PopupMenu, form.actAddPalette, edtest::RowPoint(form.lstCmdList, 0));
        edtest::ClickRow(form, 1);
        services.dialogs.Queue(plat::mrOk, "stop");
        form.actAddPalette->trigger();
        services.dialogs.Queue(plat::mrOk, "");  // an empty title stores nothing
        form.actAddPalette->trigger();
        EXPECT_EQ(edtest::PaletteTitles(form), (std::vector<std::string>{"挨拶", "stop"}));
        // Storing, renaming and deleting palette entries leave the document unmodified. Only
        // entering a command into the list marks it.
        EXPECT_FALSE(form.Modified);  // palette changes go with the next save

        // Rename the second, enter the first after row 0, delete the second.
        form.lstCmdPalette->setCurrentRow(1);
        services.dialogs.Queue(plat::mrOk, "halt");
        form.actPaletteEdit->trigger();
        EXPECT_EQ(edtest::PaletteTitles(form), (std::vector<std::string>{"挨拶", "halt"}));
        edtest::ClickRow(form, 0);
        QTabBar* tabs = form.CommandPage->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        ASSERT_EQ(form.CommandPage->currentWidget(), form.tabUser);
        const QPoint entry = form.lstCmdPalette->visualItemRect(form.lstCmdPalette->item(0)).center();
        services.dialogs.Queue(plat::mrOk, "again");
        // A double click as the system delivers it: a click, then the second press.
        QTest::mouseClick(form.lstCmdPalette->viewport(), Qt::LeftButton, {}, entry);
        QTest::mouseDClick(form.lstCmdPalette->viewport(), Qt::LeftButton, {}, entry);
        // The entry is inserted after the selected row 0 with the newly entered text. The stored
        // entry keeps "hello".
        EXPECT_EQ(edtest::ListTexts(form), (std::vector<std::string>{"hello", "again", "音楽を止める"}));
        EXPECT_EQ(services.dialogs.offered.back(), "hello");  // the stored value is offered
        EXPECT_TRUE(form.Modified);
        form.lstCmdPalette->setCurrentRow(1);
        form.actPaletteDelete->trigger();
        EXPECT_EQ(edtest::PaletteTitles(form), std::vector<std::string>{"挨拶"});
        // Palette entries are written to cmdpalet.dat when the document is saved.
        ASSERT_TRUE(form.SaveDocument(path));
    }
    // Only the surviving entry is in the file, and it still holds its stored text, not the "again"
    // entered into the document.
    EXPECT_EQ(edtest::Read(dir / "cmdpalet.dat"), sj("#挨拶\r\nrem.Text=hello\r\n@rem\r\n"));
    TfrmMain reopened(path, dir / "program");
    EXPECT_EQ(edtest::PaletteTitles(reopened), std::vector<std::string>{"挨拶"});
}

TEST(Palette, ADamagedFileIsRefusedAndNeverWrittenOver) {
    edtest::Services services;
    testutil::TempDir dir;
    const fs::path path = dir / "doc.zf3";
    edtest::WriteDocument(path, edtest::Document({"FileType=QY3"}));
    // The second title carries a NUL byte; explicit lengths keep the NUL inside the string.
    const std::string damaged = std::string("#one\r\n@rem\r\n#t", 15) + std::string(1, '\0') + "wo\r\n@Return\r\n";
    testutil::WriteFileBytes(dir / "cmdpalet.dat", damaged);

    TCommandPalette alone;
    alone.Add("kept", core::TZorbelCommand());
    // A refused load throws and keeps the entries already held.
    EXPECT_THROW(alone.LoadFromFile(dir / "cmdpalet.dat"), plat::EReadError);
    EXPECT_EQ(Titles(alone), std::vector<std::string>{"kept"});

    TfrmMain form(path, dir / "program");
    // Opening the window reports the damaged palette in a single box and carries on.
    ASSERT_EQ(services.dialogs.boxes.size(), 1u);
    EXPECT_NE(services.LastText().find("は壊れているため読み込めません。"), std::string::npos);
    ASSERT_TRUE(form.SaveDocument(path));
    // Because the palette was refused, saving the document leaves the damaged file byte-for-byte
    // as it was.
    EXPECT_EQ(edtest::Read(dir / "cmdpalet.dat"), damaged);
}
