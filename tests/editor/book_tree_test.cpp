// links: zeditor Qt6::Test
// The book and page tree: moves by drag and drop (checked in the saved document's bytes), adding,
// renaming and deleting books and pages with their refusals, the selection following into the
// current book and page, and the import of books from another document.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "core/head_keys.h"
#include "editor/Dlg_book.h"
#include "editor_testing.h"
#include "testutil.h"
#include "window_driver.h"

namespace fs = std::filesystem;
namespace hk = core::headkeys;
using editor::TfrmMain;
using testutil::sj;

namespace {

// Bundles a temporary directory with the path of a "program" folder inside it; each window is
// handed that folder as its program folder.
struct Program {
    testutil::TempDir dir;
    fs::path folder{dir / "program"};
};

// A document of books written as "A[p1,p2] B[q1]"; each page holds one comment naming it, so
// the bytes show that a page's commands travel with it.
std::vector<std::string> Structured(const std::string& books, const std::vector<std::string>& head = {}) {
    // Lines are built in this order: the two header lines, the Zorbel head with FileType, any
    // extra head lines, then one block per book. For "A[p1,p2] B[q1]", book A gets pages p1 and p2
    // and book B gets q1, and each page holds one rem command carrying its own name.
    std::vector<std::string> lines = {edtest::kHeader0, edtest::kHeader1, "<Head=\"Zorbel\">", "FileType=QY3"};
    lines.insert(lines.end(), head.begin(), head.end());
    lines.push_back("<Head End>");
    size_t at = 0;
    while (at < books.size()) {
        const size_t open = books.find('[', at);
        const size_t close = books.find(']', open);
        lines.push_back("<Book=\"" + books.substr(at, open - at) + "\">");
        const std::string pages = books.substr(open + 1, close - open - 1);
        size_t p = 0;
        while (p < pages.size()) {
            size_t comma = pages.find(',', p);
            if (comma == std::string::npos) comma = pages.size();
            const std::string page = pages.substr(p, comma - p);
            lines.insert(lines.end(), {"<Page=\"" + page + "\">", "rem.Text=" + page, "@rem", "<Page End>"});
            p = comma + 1;
        }
        lines.push_back("<Book End>");
        // Skipping close + 2 steps over the "]" and exactly one space, so books must be separated
        // by a single space. "D[]" gives an empty pages string, the inner loop never runs, and D
        // is written as a book with no pages.
        at = close + 2;
    }
    return lines;
}

// The document's bytes from its first book on (the head block holds the save's stamps).
std::string BooksPart(const std::string& bytes) { return bytes.substr(bytes.find("<Book=")); }

// Joins the expected lines with CRLF after passing each one through sj, so the result can be
// compared with the bytes Saved() reads back from disk.
std::string BooksPart(const std::vector<std::string>& utf8Lines) {
    std::string text;
    for (const std::string& line : utf8Lines) text += sj(line) + "\r\n";
    return BooksPart(text);
}

// Members are destroyed in reverse order, so the form goes first, before the directories and the
// queued dialog services it uses.
struct Window {
    edtest::Services services;
    Program program;
    testutil::TempDir dir;
    fs::path path;
    std::unique_ptr<TfrmMain> form;

    // By default the head names A and p1 as start book and start page; the deletion test relies on
    // this to trigger the start refusals. The window is shown and fully expanded so that page
    // nodes are visible and can be clicked or dropped on.
    explicit Window(const std::string& books, const std::vector<std::string>& head = {"StartBook=A", "StartPage=p1"})
        : path(dir / "doc.zf3") {
        edtest::WriteDocument(path, Structured(books, head));
        form = std::make_unique<TfrmMain>(path, program.folder);
        form->resize(500, 600);
        form->show();
        form->TreeView->expandAll();
    }
    // Each call writes the document to its own path, so comparing two calls shows what an action
    // changed in the bytes.
    std::string Saved() {
        EXPECT_TRUE(form->SaveDocument(path));
        return BooksPart(edtest::Read(path));
    }
    // Only boxes of kind "message" are kept, in the order they were shown. Tests clear the boxes
    // before an action so only that action's messages are compared.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& box : services.dialogs.boxes)
            if (box.what == "message") out.push_back(box.shown.toStdString());
        return out;
    }
};

// These are compared byte for byte with the shown text, including the line breaks. kOnePage uses
// "\r\n" while the others use "\n".
const char kOnePage[] = "ブックには、最低１つのページが必要です。\r\nページを移動することはできません。";
const char kSamePage[] = "移動先と移動元のページが同じです\n移動することはできません";
const char kSameName[] = "移動先のブックに同名のページが存在します\n移動することはできません";
const char kOtherBook[] = "別のブックに移動しようとしています\nこのページ内に選択肢コマンドがある場合や、\nこのページに移動するコマンドが存在する場合\n"
                          "正しく動作できなくなるかもしれません。\nページを移動してよろしいですか？";
const char kSameBook[] = "移動先と移動元のブックが同じです\n移動することはできません";

}  // namespace

// Each case selects a source node and drops it on a target. A book node is chosen by an empty
// page; the root is chosen by an empty target book. The queued answers are replies to questions.
// An empty "after" means the tree, the bytes and Modified must all stay unchanged. own=false is a
// drag from outside the tree, which must do nothing.
TEST(BookTree, DropsMoveBooksAndPagesWhereTheRulesSay) {
    struct Case {
        const char* what;
        const char* sourceBook;
        const char* sourcePage;  // "" for a book
        const char* targetBook;  // "" for the root
        const char* targetPage;  // "" for a book node
        std::vector<int> answers;
        const char* after;       // "" unchanged
        std::vector<std::string> messages;
        bool own = true;
    };
    // Each book has a shape one rule needs. A has three pages for moves within a book. B has a p2
    // that clashes with A's p2. C holds a single page. D has no pages.
    const char* start = "A[p1,p2,p3] B[q1,p2] C[r1] D[]";
    // Example: dropping p1 on p3 places it after p3, giving A[p2,p3,p1]. Dropping p3 on A's own
    // node puts it ahead of p1. Dropping p2 on p1, which it already follows, changes nothing.
    const Case cases[] = {
        {"page after a later page of its book", "A", "p1", "A", "p3", {}, "A[p2,p3,p1] B[q1,p2] C[r1] D[]", {}},
        {"page after an earlier page of its book", "A", "p3", "A", "p1", {}, "A[p1,p3,p2] B[q1,p2] C[r1] D[]", {}},
        {"page after the page it already follows", "A", "p2", "A", "p1", {}, "", {}},
        {"page onto itself", "A", "p2", "A", "p2", {}, "", {kSamePage}},
        {"page onto its book: ahead of the first page", "A", "p3", "A", "", {}, "A[p3,p1,p2] B[q1,p2] C[r1] D[]", {}},
        {"the first page onto its book is itself", "A", "p1", "A", "", {}, "", {kSamePage}},
        {"page into another book, Yes", "B", "q1", "A", "p1", {plat::mrYes}, "A[p1,q1,p2,p3] B[p2] C[r1] D[]", {kOtherBook}},
        {"page into another book, No", "B", "q1", "A", "p1", {plat::mrNo}, "", {kOtherBook}},
        {"page onto another book's node", "A", "p3", "B", "", {plat::mrYes}, "A[p1,p2] B[p3,q1,p2] C[r1] D[]", {kOtherBook}},
        {"page whose name the other book has", "B", "p2", "A", "p1", {}, "", {kSameName}},
        {"page whose name the other book has, onto its node", "B", "p2", "A", "", {}, "", {kSameName}},
        {"the only page of a book", "C", "r1", "A", "p1", {}, "", {kOnePage}},
        {"page onto a book without pages", "A", "p1", "D", "", {}, "", {}},
        {"page onto the root", "A", "p1", "", "", {}, "", {}},
        {"book onto the root", "C", "", "", "", {}, "C[r1] A[p1,p2,p3] B[q1,p2] D[]", {}},
        {"the first book onto the root", "A", "", "", "", {}, "", {kSameBook}},
        {"book dragged down onto a book", "A", "", "C", "", {}, "B[q1,p2] C[r1] A[p1,p2,p3] D[]", {}},
        {"book dragged up onto a book", "C", "", "A", "", {}, "C[r1] A[p1,p2,p3] B[q1,p2] D[]", {}},
        {"book onto a page: after that page's book", "A", "", "B", "q1", {}, "B[q1,p2] A[p1,p2,p3] C[r1] D[]", {}},
        {"book onto one of its own pages", "B", "", "B", "q1", {}, "", {kSameBook}},
        {"a drag from elsewhere", "A", "p1", "A", "p3", {}, "", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w(start);
        const std::string before = w.Saved();
        // The untouched save must reproduce the written books exactly, so any later difference
        // comes from the drop alone.
        ASSERT_EQ(before, BooksPart(Structured(start)));
        TfrmMain& form = *w.form;
        edtest::ClickNode(form, edtest::Node(form, c.sourceBook, c.sourcePage));
        ASSERT_EQ(form.CurrentBook, sj(c.sourceBook));
        ASSERT_EQ(form.CurrentPage, sj(c.sourcePage));
        // Answers are queued before the drop, and boxes are cleared after the window's setup, so
        // only the drop's questions and refusals are checked.
        for (int answer : c.answers) w.services.dialogs.Queue(answer);
        w.services.dialogs.boxes.clear();
        QTreeWidgetItem* target =
            *c.targetBook ? edtest::Node(form, c.targetBook, c.targetPage) : form.TreeView->topLevelItem(0);
        edtest::DropOn(form, target, c.own);
        EXPECT_EQ(w.Messages(), c.messages);
        const std::string expected = *c.after ? c.after : start;
        EXPECT_EQ(edtest::TreeText(form), expected);
        // Modified must be set exactly when the case expects a new tree.
        EXPECT_EQ(form.Modified, *c.after != '\0');
        EXPECT_EQ(w.Saved(), BooksPart(Structured(expected)));
        // Only a page that actually moved is checked. Its single rem row shows that its commands
        // moved with it.
        if (*c.after && *c.sourcePage) {
            // The moved page is selected in its new book and its commands are shown.
            EXPECT_EQ(form.TreeView->currentItem()->text(0).toStdString(), c.sourcePage);
            EXPECT_EQ(form.CurrentPage, sj(c.sourcePage));
            EXPECT_EQ(edtest::ListTexts(form), std::vector<std::string>{c.sourcePage});
        }
    }
}

// A book or root node shows the property list; a page shows its command list and the status "1/1"
// for its one command. Clicking the root clears the current book and disables adding a page.
TEST(BookTree, SelectionSetsTheCurrentBookAndPageAndARebuildNeverChangesThem) {
    Window w("A[p1,p2] B[q1]");
    TfrmMain& form = *w.form;
    EXPECT_EQ(form.nbEditClient->currentWidget()->objectName().toStdString(), "PropertyList");
    edtest::ClickPage(form, "B", "q1");
    EXPECT_EQ(form.CurrentBook, sj("B"));
    EXPECT_EQ(form.CurrentPage, sj("q1"));
    EXPECT_EQ(form.nbEditClient->currentWidget()->objectName().toStdString(), "CommandList");
    EXPECT_EQ(edtest::ListTexts(form), std::vector<std::string>{"q1"});
    EXPECT_EQ(form.StatusPanel2->text().toStdString(), "1/1");
    edtest::ClickNode(form, edtest::Node(form, "A"));
    EXPECT_EQ(form.CurrentBook, sj("A"));
    EXPECT_EQ(form.CurrentPage, "");
    EXPECT_EQ(form.nbEditClient->currentWidget()->objectName().toStdString(), "PropertyList");
    EXPECT_FALSE(form.actDeletePage->isEnabled());
    EXPECT_TRUE(form.actAddPage->isEnabled());
    edtest::ClickNode(form, form.TreeView->topLevelItem(0));
    EXPECT_EQ(form.CurrentBook, "");
    EXPECT_FALSE(form.actAddPage->isEnabled());
    EXPECT_TRUE(form.actAddBook->isEnabled());
    // Rebuilding the tree fires no selection change.
    edtest::ClickPage(form, "A", "p2");
    // The rebuild drops the current item but keeps CurrentPage. SelectCurrentNode then finds the
    // node again from the stored names.
    form.RefreshBookNodes();
    EXPECT_EQ(form.CurrentPage, sj("p2"));
    EXPECT_EQ(form.TreeView->currentItem(), nullptr);
    form.SelectCurrentNode();
    EXPECT_EQ(form.TreeView->currentItem(), edtest::Node(form, "A", "p2"));
}

// "offered" records the name proposed in the input dialog before the typed answer replaces it. The
// first two cases show that the proposal depends on the order of the existing books, not only on
// which names exist.
TEST(BookTree, AddingProposesTheNextFreeNumberAndRefusesNamesTheDocumentCannotHold) {
    struct Case {
        const char* what;
        const char* books;
        bool page;        // add a page to book "A" (selected), else a book
        const char* typed;
        const char* offered;
        const char* after;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"books 1 and 2 in order", "A[p] ブック1[x] ブック2[y]", false, "新", "ブック3", "A[p] ブック1[x] ブック2[y] 新[最初のページ]", {}},
        {"books 2 and 1", "A[p] ブック2[x] ブック1[y]", false, "新", "ブック2", "A[p] ブック2[x] ブック1[y] 新[最初のページ]", {}},
        {"a book name in use", "A[p] B[q]", false, "B", "ブック1", "", {"ブック名が重複しています"}},
        {"a book name with a slash", "A[p]", false, "a/b", "ブック1", "", {"「a/b」はブック名に使えません\n\" > / : と、Shift_JISで表せない文字は使えません"}},
        {"an empty book name", "A[p]", false, "", "ブック1", "", {"ブック名を入力してください"}},
        {"a page", "A[ページ1,p]", true, "新", "ページ2", "A[ページ1,p,新]", {}},
        {"a page name in use", "A[p]", true, "p", "ページ1", "", {"ページ名が重複しています"}},
        {"a page name with a quote", "A[p]", true, "a\"b", "ページ1", "", {"「a\"b」はページ名に使えません\n\" > / : と、Shift_JISで表せない文字は使えません"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The head is empty here, so no start book or page takes part in these cases.
        Window w(c.books, {});
        TfrmMain& form = *w.form;
        edtest::ClickPage(form, "A", "p");
        w.services.dialogs.Queue(plat::mrOk, sj(c.typed));
        edtest::ClickTool(form, c.page ? form.actAddPage : form.actAddBook);
        ASSERT_EQ(w.services.dialogs.offered.size(), 1u);
        EXPECT_EQ(w.services.dialogs.offered[0], sj(c.offered));
        EXPECT_EQ(w.Messages(), c.messages);
        EXPECT_EQ(edtest::TreeText(form), *c.after ? c.after : c.books);
        EXPECT_EQ(form.Modified, *c.after != '\0');
        // The expected bytes are built from the starting books. A new page goes in before the
        // first "<Book End>", which closes A, the only book in the page cases. A new book is
        // appended with a default first page.
        std::string expected = BooksPart(Structured(c.books));
        if (*c.after && c.page)
            expected.insert(expected.find("<Book End>"), sj("<Page=\"" + std::string(c.typed) + "\">\r\n<Page End>\r\n"));
        else if (*c.after)
            expected += sj("<Book=\"" + std::string(c.typed) + "\">\r\n<Page=\"最初のページ\">\r\n<Page End>\r\n<Book End>\r\n");
        EXPECT_EQ(w.Saved(), expected);
        // The selection stays on the page that was current.
        EXPECT_EQ(form.CurrentPage, sj("p"));
    }
}

// The steps run in order on one window, so each refusal must leave the tree exactly as the
// previous step left it. Renaming A to its own name is refused like any name in use.
TEST(BookTree, RenamingChangesTheNameOnlyAndRefusesNamesInUse) {
    Window w("A[p1,p2] B[q1]");
    TfrmMain& form = *w.form;
    edtest::ClickPage(form, "A", "p2");
    struct Step {
        QAction* action;
        const char* typed;
        const char* tree;
        std::vector<std::string> messages;
    };
    const Step steps[] = {
        {form.actRenameBook, "B", "A[p1,p2] B[q1]", {"指定されたブック名はすでに使用されてます"}},
        {form.actRenameBook, "A", "A[p1,p2] B[q1]", {"指定されたブック名はすでに使用されてます"}},
        {form.actRenameBook, "x:y", "A[p1,p2] B[q1]", {"「x:y」はブック名に使えません\n\" > / : と、Shift_JISで表せない文字は使えません"}},
        {form.actRenamePage, "p1", "A[p1,p2] B[q1]", {"指定されたページ名はすでに使用されてます"}},
        {form.actRenameBook, "第一部", "第一部[p1,p2] B[q1]", {}},
        {form.actRenamePage, "二", "第一部[p1,二] B[q1]", {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        w.services.dialogs.boxes.clear();
        w.services.dialogs.Queue(plat::mrOk, sj(step.typed));
        // The actions are triggered directly; the selection set by the ClickPage call above
        // decides which book and page are renamed.
        step.action->trigger();
        EXPECT_EQ(w.Messages(), step.messages);
        EXPECT_EQ(edtest::TreeText(form), step.tree);
    }
    EXPECT_TRUE(form.Modified);
    EXPECT_EQ(form.CurrentBook, sj("第一部"));
    EXPECT_EQ(form.CurrentPage, sj("二"));
    EXPECT_EQ(form.TreeView->currentItem(), edtest::Node(form, "第一部", "二"));
    // The start settings keep the old names.
    EXPECT_EQ(form.ZorbelCtrl->File->ReadString(hk::kZorbel, hk::kStartBook, ""), "A");
    // The renamed page keeps "rem.Text=p2", showing that only its name changed.
    EXPECT_EQ(w.Saved(), BooksPart(std::vector<std::string>{"<Book=\"第一部\">", "<Page=\"p1\">", "rem.Text=p1", "@rem",
                                                             "<Page End>", "<Page=\"二\">", "rem.Text=p2", "@rem",
                                                             "<Page End>", "<Book End>", "<Book=\"B\">", "<Page=\"q1\">",
                                                             "rem.Text=q1", "@rem", "<Page End>", "<Book End>"}));
}

// mrNone means no answer is queued, because a refusal must come before any question. Every case
// expects exactly one message, either the refusal or the question.
TEST(BookTree, DeletingAsksFirstAndKeepsTheLastAndTheStartBookAndPage) {
    struct Case {
        const char* what;
        const char* books;
        const char* book;
        const char* page;  // "" deletes the book
        int answer;
        const char* after;
        std::string message;
    };
    const Case cases[] = {
        {"the only book", "A[p1]", "A", "", plat::mrNone, "", "Zorbelには、最低１つのブックが必要です。\r\nブックを削除することはできません。"},
        {"the start book", "A[p1] B[q1]", "A", "", plat::mrNone, "", "指定されたブックは、\r\nスタートブックに設定されています。\r\n削除することはできません。"},
        {"a book, No", "A[p1] B[q1]", "B", "", plat::mrNo, "", "「B」ブックを削除します\nよろしいですか？"},
        {"a book, Yes", "A[p1] B[q1]", "B", "", plat::mrYes, "A[p1]", "「B」ブックを削除します\nよろしいですか？"},
        {"the only page", "A[p1] B[q1]", "B", "q1", plat::mrNone, "", "ブックには、最低１つのページが必要です。\r\nページを削除することはできません。"},
        {"the start page", "A[p1,p2]", "A", "p1", plat::mrNone, "", "指定されたページは、\r\nスタートページに設定されています。\r\n削除することはできません。"},
        {"a page, Yes", "A[p1,p2]", "A", "p2", plat::mrYes, "A[p1]", "「p2」ページを削除します\nよろしいですか？"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w(c.books);
        TfrmMain& form = *w.form;
        edtest::ClickNode(form, edtest::Node(form, c.book, c.page));
        if (c.answer != plat::mrNone) w.services.dialogs.Queue(c.answer);
        (*c.page ? form.actDeletePage : form.actDeleteBook)->trigger();
        EXPECT_EQ(w.Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(edtest::TreeText(form), *c.after ? c.after : c.books);
        EXPECT_EQ(form.Modified, *c.after != '\0');
        EXPECT_EQ(w.Saved(), BooksPart(Structured(*c.after ? c.after : c.books)));
        if (*c.after) {
            // After a deletion no page is current, and the property list replaces the deleted
            // node's commands.
            EXPECT_EQ(form.CurrentPage, "");
            // What was deleted is no longer shown.
            EXPECT_EQ(form.nbEditClient->currentWidget()->objectName().toStdString(), "PropertyList");
        }
    }
}

// B exists in both documents, yet checking it leaves the existing B[q1] unchanged and adds no
// message; only C, which is new here, is copied in with its pages.
TEST(BookTree, ImportCopiesCheckedBooksAndStopsAtADamagedDocument) {
    Window w("A[p1] B[q1]");
    TfrmMain& form = *w.form;
    const fs::path other = w.dir / "other.zf3";
    edtest::WriteDocument(other, Structured("B[x1] C[c1,c2] D[d1]"));
    // The dialog lists the other document's books; B (taken here) and C are checked.
    std::vector<std::string> listed;
    // The timer is armed before the action, so it runs inside the dialog's modal loop. It records
    // the listed books, ticks the first two with a click and Space, then accepts.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("clstBookList"));
        for (int i = 0; i < list->count(); ++i) listed.push_back(list->item(i)->text().toStdString());
        for (int i : {0, 1}) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
            QTest::keyClick(list, Qt::Key_Space);
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    // This queued reply supplies the other document's path to the file dialog that opens before
    // the book list.
    w.services.dialogs.Queue(plat::mrOk, other.native());
    form.actImportBook->trigger();
    EXPECT_EQ(listed, (std::vector<std::string>{"B", "C", "D"}));
    EXPECT_EQ(edtest::TreeText(form), "A[p1] B[q1] C[c1,c2]");
    EXPECT_TRUE(form.Modified);
    EXPECT_TRUE(w.Messages().empty());

    // A damaged document stops the import before any choice, with the document's message.
    const fs::path damaged = w.dir / "damaged.zf3";
    // A second Page begins before the first is closed, and the expected message names that
    // unclosed page block.
    edtest::WriteDocument(damaged, {edtest::kHeader0, "<Book=\"E\">", "<Page=\"e\">", "<Page=\"f\">", "<Page End>",
                                    "<Book End>"});
    // Modified is cleared so the final check shows that the failed import changed nothing.
    form.Modified = false;
    bool dialogShown = false;
    // Any dialog that does appear is recorded and rejected, so a wrong result fails instead of
    // blocking the test.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialogShown = true;
            dialog->reject();
        }
    });
    w.services.dialogs.Queue(plat::mrOk, damaged.native());
    form.actImportBook->trigger();
    EXPECT_EQ(w.Messages(), std::vector<std::string>{"ファイルが破損しています\r\n[Page block miss close flag]"});
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(edtest::TreeText(form), "A[p1] B[q1] C[c1,c2]");
    EXPECT_FALSE(form.Modified);
}
