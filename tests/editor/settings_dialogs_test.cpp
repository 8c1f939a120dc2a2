// links: zeditor Qt6::Test
// The settings dialogs run from the main window's actions with real clicks and keys: the
// variables dialog (declarations written at once, the proposed names, refused names, the
// document always marked), the layers dialog (add, rename, delete, move with every refusal, the
// 32-layer limit, OK refused on duplicate names, Cancel taking everything back, the rows as
// drawn), the system dialog (what it reads and writes, the OK rule, refused texts, the opening
// picture and the keypad), the help settings and the version dialog.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTabBar>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/head_keys.h"
#include "editor/Cmd_dialog.h"
#include "editor/Dlg_cfg.h"
#include "editor/Dlg_lay.h"
#include "editor/Dlg_sys.h"
#include "editor/Dlg_var.h"
#include "editor/Frmvalue.h"
#include "editor/dlg_ver.h"
#include "editor/Oqy3main.h"
#include "editor_testing.h"
#include "platform/cp932.h"
#include "platform/qtext.h"
#include "testutil.h"

namespace fs = std::filesystem;
namespace hk = core::headkeys;
using editor::TfrmConfig;
using editor::TfrmLayerSet;
using editor::TfrmSystemSet;
using editor::TfrmVersion;
using editor::TfrmMain;
using editor::TfrmVariableSet;
using testutil::sj;

namespace {

// Turns a Qt string into UTF-8 bytes, so every expectation below can be written as a plain UTF-8
// literal.
std::string Utf8(const QString& text) { return text.toStdString(); }

// The main window on a saved document whose head blocks are given as UTF-8 lines.
struct Window {
    // Declared first, so it is built before the form and destroyed after it; the form's message
    // boxes, input queries and opened addresses are read back from here.
    edtest::Services services;
    testutil::TempDir dir;
    // Built in the initializer list from dir, which is declared above it and so already exists at
    // that point.
    fs::path document;
    std::unique_ptr<TfrmMain> form;

    // Every document starts with FileType and CommandVersion, then the given head lines; it is
    // written to work.zf3 before the form opens it, and the program folder handed to the form is
    // where the help defaults later point (program/help).
    explicit Window(const std::vector<std::string>& heads = {}) : document(dir / "work.zf3") {
        std::vector<std::string> lines = edtest::Document({"FileType=QY3", "CommandVersion=19"});
        lines.insert(lines.end(), heads.begin(), heads.end());
        edtest::WriteDocument(document, lines);
        form = std::make_unique<TfrmMain>(document, fs::path(dir / "program"));
    }

    // The texts of the message boxes (not the input queries) shown so far, as UTF-8.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        // Input queries share the boxes list with message boxes; only entries whose what is
        // "message" are kept, each taken from its shown text.
        for (const auto& box : services.dialogs.boxes)
            if (box.what == "message") out.push_back(Utf8(box.shown));
        return out;
    }
    // The keys of a head block, as UTF-8 lines "key=value".
    std::vector<std::string> Head(const char* head) const {
        plat::TStringList keys;
        // Keys come in the order GetHeadKeys gives them, and each value is read back through
        // ReadString with an empty default, so a missing value shows as "key=".
        form->ZorbelCtrl->File->GetHeadKeys(head, keys);
        std::vector<std::string> out;
        for (const std::string& key : keys.Lines())
            out.push_back(plat::ToUtf8(key + "=" + form->ZorbelCtrl->File->ReadString(head, key, "")));
        return out;
    }
    // Queues an OK answer for the next input query; it has to be queued before the click that
    // asks, because the query is answered while that click is still being handled.
    void Answer(const std::string& utf8) { services.dialogs.Queue(plat::mrOk, sj(utf8)); }
};

// Runs steps on the dialog of type D once its modal loop shows it; a dialog the steps leave
// open is a failure and is closed, so a broken test cannot hang.
template <class D>
void WhenShown(std::function<void(D&)> steps) {
    // The zero-delay timer fires only once the modal loop is running, because the action's trigger
    // blocks until the dialog closes; steps is captured by value, so it outlives this call.
    QTimer::singleShot(0, [steps] {
        auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            ADD_FAILURE() << "no dialog of the expected kind is shown";
            // Any other modal dialog is rejected all the same, so its loop ends, trigger returns
            // and the test goes on.
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) other->reject();
            return;
        }
        steps(*dialog);
        // Rejecting a dialog the steps left open ends its modal loop, so the waiting trigger
        // returns.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the steps left the dialog open";
            dialog->reject();
        }
    });
}

// Clicks the middle of the button, the default point QTest uses.
void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// A check box or radio button takes clicks on its mark and caption only.
void Tick(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2)); }

// Reads the row texts in display order, from top to bottom.
std::vector<std::string> Rows(const QListWidget* list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i) rows.push_back(Utf8(list->item(i)->text()));
    return rows;
}

void ClickRow(QListWidget* list, int row) {
    // The click goes to the viewport at the centre of the item's visual rectangle, where the list
    // takes mouse events; a row scrolled out of view would not be hit.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

void DoubleClickRow(QListWidget* list, int row) {
    const QPoint at = list->visualItemRect(list->item(row)).center();
    // The single click selects the row first, so the double-click handler acts on that row, as it
    // would after a user's double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

int SelectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    // Returns -1 when nothing is selected or more than one row is.
    return selected.size() == 1 ? list->row(selected.front()) : -1;
}

// A LayerList block with user layers 1, 2, … named as given (bottom to top).
std::vector<std::string> LayerList(const std::vector<std::string>& names) {
    // LayerCount also counts the background, so three names give LayerCount=4; each user layer
    // gets five keys: its name, an empty file, attribute 0 and position 0,0.
    std::vector<std::string> lines = {"<Head=\"LayerList\">", "LayerCount=" + std::to_string(names.size() + 1)};
    // Layers are numbered from 1, so names[0] becomes Layer.1, the lowest user layer; in the
    // dialog it is listed last, just above the background.
    for (size_t n = 1; n <= names.size(); ++n) {
        const std::string key = "Layer." + std::to_string(n);
        lines.insert(lines.end(), {key + ".LayerName=" + names[n - 1], key + ".FileName=", key + ".Attr=0",
                                   key + ".Left=0", key + ".Top=0"});
    }
    lines.push_back("<Head End>");
    return lines;
}

// Expected whenever a layer name would clash, including a rename to the layer's own name or to the
// background's.
const char kNameTaken[] = "指定されたレイヤー名は既に使用されています";

}  // namespace

// ---------------------------------------------------------------- variables

TEST(VariableSet, AddsRenamesAndDeletesDeclarationsAsItGoes) {
    Window w;
    TfrmMain& form = *w.form;
    // offered collects the proposed text of each input query in order, so the proposals can be
    // compared afterwards.
    auto& offered = w.services.dialogs.offered;
    WhenShown<TfrmVariableSet>([&](TfrmVariableSet& d) {
        EXPECT_EQ(Utf8(d.windowTitle()), "変数の設定");
        EXPECT_EQ(Utf8(d.TabControl->tabText(0)), "数値変数の設定");
        EXPECT_EQ(Utf8(d.TabControl->tabText(1)), "文字列変数の設定");
        EXPECT_TRUE(Rows(d.lstVariableList).empty());
        // Add proposes the first free number; the answer is declared with 0 at once.
        w.Answer("数値変数1");
        Click(d.btnVariableAdd);
        w.Answer("hp");
        Click(d.btnVariableAdd);
        EXPECT_EQ(offered, (std::vector<std::string>{sj("数値変数1"), sj("数値変数2")}));
        EXPECT_EQ(w.services.dialogs.boxes.back().caption, sj("数値変数の追加"));
        EXPECT_EQ(w.services.dialogs.boxes.back().text, sj("変数名"));
        EXPECT_EQ(Rows(d.lstVariableList), (std::vector<std::string>{"数値変数1", "hp"}));
        // Each declaration is written to the store at once, before the dialog closes, with the
        // value 0 for a number variable.
        EXPECT_EQ(w.Head(hk::kValueFlag), (std::vector<std::string>{"数値変数1=0", "hp=0"}));

        // Rename: the selected name is offered; the old declaration gives way to the new one.
        ClickRow(d.lstVariableList, 1);
        w.Answer("mp");
        Click(d.btnVariableProperty);
        // hp is plain ASCII, so it is compared without going through sj.
        EXPECT_EQ(offered.back(), "hp");
        EXPECT_EQ(w.services.dialogs.boxes.back().caption, sj("数値変数の変更"));
        EXPECT_EQ(w.Head(hk::kValueFlag), (std::vector<std::string>{"数値変数1=0", "mp=0"}));
        // Renamed to its own name (by a double click), one declaration stays, its value reset.
        form.ZorbelCtrl->File->WriteString(hk::kValueFlag, "mp", "5");
        w.Answer("mp");
        DoubleClickRow(d.lstVariableList, 1);
        EXPECT_EQ(w.Head(hk::kValueFlag), (std::vector<std::string>{"数値変数1=0", "mp=0"}));
        // With the first name taken, Add proposes the next free number.
        w.services.dialogs.Queue(plat::mrCancel);
        Click(d.btnVariableAdd);
        EXPECT_EQ(offered.back(), sj("数値変数2"));

        // Delete asks; No keeps the declaration, Yes removes it.
        ClickRow(d.lstVariableList, 1);
        // mrNo answers the confirmation box, whose text, kind and buttons are checked right after.
        w.services.dialogs.Queue(plat::mrNo);
        Click(d.btnVariableDelete);
        EXPECT_EQ(w.Messages().back(), "数値変数「mp」を削除してもよろしいですか？");
        EXPECT_EQ(w.services.dialogs.boxes.back().kind, plat::MsgKind::Warning);
        EXPECT_EQ(w.services.dialogs.boxes.back().buttons, plat::mbYesNo);
        EXPECT_EQ(w.Head(hk::kValueFlag).size(), 2u);
        ClickRow(d.lstVariableList, 1);
        w.services.dialogs.Queue(plat::mrYes);
        Click(d.btnVariableDelete);
        EXPECT_EQ(w.Head(hk::kValueFlag), (std::vector<std::string>{"数値変数1=0"}));
        EXPECT_EQ(Rows(d.lstVariableList), (std::vector<std::string>{"数値変数1"}));

        // The string tab has its own list, names and texts.
        QTest::mouseClick(d.TabControl, Qt::LeftButton, {}, d.TabControl->tabRect(1).center());
        EXPECT_TRUE(Rows(d.lstVariableList).empty());
        w.Answer("文字列変数1");
        Click(d.btnVariableAdd);
        EXPECT_EQ(offered.back(), sj("文字列変数1"));
        EXPECT_EQ(w.services.dialogs.boxes.back().caption, sj("文字列変数の追加"));
        // A string variable is declared with an empty value, not 0.
        EXPECT_EQ(w.Head(hk::kStringFlag), (std::vector<std::string>{"文字列変数1="}));
        ClickRow(d.lstVariableList, 0);
        w.services.dialogs.Queue(plat::mrYes);
        Click(d.btnVariableDelete);
        EXPECT_EQ(w.Messages().back(), "文字列変数「文字列変数1」を削除してもよろしいですか？");
        EXPECT_TRUE(w.Head(hk::kStringFlag).empty());
        Click(d.btnClose);
    });
    // trigger blocks in the dialog's modal loop while the queued steps run; Modified can only be
    // checked once it has returned.
    form.actVariableSet->trigger();
    EXPECT_TRUE(form.Modified);
}

TEST(VariableSet, NothingSelectedDoesNothingAndAnyCloseMarksTheDocument) {
    Window w({"<Head=\"ValueFlag\">", "a=0", "<Head End>"});
    TfrmMain& form = *w.form;
    ASSERT_FALSE(form.Modified);
    WhenShown<TfrmVariableSet>([&](TfrmVariableSet& d) {
        EXPECT_EQ(Rows(d.lstVariableList), std::vector<std::string>{"a"});
        // With no row selected, neither the property button nor the delete button raises a query
        // or a message, so boxes stays empty.
        Click(d.btnVariableProperty);
        Click(d.btnVariableDelete);
        EXPECT_TRUE(w.services.dialogs.boxes.empty());
        // Closing without any change still marks the document as modified, while the declaration
        // stays as it was.
        d.reject();  // the window's close button
    });
    form.actVariableSet->trigger();
    EXPECT_TRUE(form.Modified);
    EXPECT_EQ(w.Head(hk::kValueFlag), std::vector<std::string>{"a=0"});
}

TEST(VariableSet, ScopedNamesAreRenamedAndDeletedThemselves) {
    // "/a" is listed as "a" beside a plain "a": each row acts on its own declaration.
    Window w({"<Head=\"ValueFlag\">", "a=1", "/a=2", "x/y=3", "<Head End>"});
    WhenShown<TfrmVariableSet>([&](TfrmVariableSet& d) {
        // The plain a and the scoped /a both show as a, and x/y=3 is not listed at all, so there
        // are only two rows.
        EXPECT_EQ(Rows(d.lstVariableList), (std::vector<std::string>{"a", "a"}));
        // Row 1 is the /a declaration: after Yes, the plain a=1 and the unlisted x/y=3 remain.
        ClickRow(d.lstVariableList, 1);
        w.services.dialogs.Queue(plat::mrYes);
        Click(d.btnVariableDelete);
        EXPECT_EQ(w.Head(hk::kValueFlag), (std::vector<std::string>{"a=1", "x/y=3"}));
        Click(d.btnClose);
    });
    w.form->actVariableSet->trigger();
}

TEST(VariableSet, RefusesNamesTheDocumentCannotHold) {
    struct Case {
        std::string typed;  // UTF-8
        const char* message;
    };
    // For every case except the empty one, the message is the typed name passed through
    // plat::PrintableName, put inside 「 and followed by this text.
    const std::string refused = "」は変数名に使えません\n= % $ / と制御文字は使えません。また、< で始まる名前は使えません";
    const Case cases[] = {
        {"", "変数名を入力してください"},
        {"a=b", nullptr},
        {"%hp", nullptr},
        {"hp$", nullptr},
        {"/hp", nullptr},
        {"a/b", nullptr},
        {"<Head End>", nullptr},
        {"  <x", nullptr},
        {"a\tb", nullptr},
    };
    // A fresh window for each case, so one refusal leaves nothing behind for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Window w({"<Head=\"ValueFlag\">", "old=7", "<Head End>"});
        WhenShown<TfrmVariableSet>([&](TfrmVariableSet& d) {
            // The same text is tried twice, once as a new name and once as a new name for row 0
            // (old), so two identical messages are expected.
            w.Answer(c.typed);
            Click(d.btnVariableAdd);
            ClickRow(d.lstVariableList, 0);
            w.Answer(c.typed);
            Click(d.btnVariableProperty);
            Click(d.btnClose);
        });
        w.form->actVariableSet->trigger();
        const std::string expected =
            c.message ? c.message : "「" + plat::ToUtf8(plat::PrintableName(sj(c.typed))) + refused;
        EXPECT_EQ(w.Messages(), (std::vector<std::string>{expected, expected}));
        // boxes[0] is the Add query, so boxes[1] is the first refusal.
        EXPECT_EQ(w.services.dialogs.boxes[1].kind, plat::MsgKind::Error);
        // Nothing was written: the old declaration stands, and the document still reads.
        EXPECT_EQ(w.Head(hk::kValueFlag), std::vector<std::string>{"old=7"});
        EXPECT_TRUE(w.form->ZorbelCtrl->File->BuildIndex());
    }
}

TEST(VariableSet, NameCheckBoundaries) {
    struct Case {
        std::string name;
        bool ok;
    };
    // Control bytes such as 0x1F and 0x7F, and = % $ /, are refused wherever they stand; < is
    // refused only after nothing but blanks and tabs, so "a<" passes while " \t<" fails; space and
    // ~ pass on their own.
    const Case cases[] = {
        {"", false},
        {"a", true},
        {std::string(1, '\x1F'), false},
        {" ", true},
        {"a\x7F", false},
        {"~", true},
        {"=", false},
        {"%", false},
        {"$", false},
        {"/", false},
        {"<", false},
        {" \t<", false},
        {"a<", true},
        {"@乱数", true},
        {sj("ソ"), true},    // its second byte is "\"
        {sj("表示"), true},  // its second byte is "\"
        {sj("＝"), true},    // the wide sign is a name character
    };
    // Calls editor::IsVariableName directly, without the dialog; a failure prints the name in
    // UTF-8.
    for (const Case& c : cases) EXPECT_EQ(editor::IsVariableName(c.name), c.ok) << plat::ToUtf8(c.name);
}

// ---------------------------------------------------------------- layers

TEST(LayerSet, ADocumentWithoutLayersShowsTheBackgroundAndAddsAboveIt) {
    Window w;
    TfrmMain& form = *w.form;
    WhenShown<TfrmLayerSet>([&](TfrmLayerSet& d) {
        EXPECT_EQ(Utf8(d.windowTitle()), "レイヤーの設定");
        EXPECT_EQ(Rows(d.lstLayerList), std::vector<std::string>{"背景レイヤー"});
        // The background row starts selected, and its name, attribute, delete and move controls
        // are all disabled.
        EXPECT_EQ(SelectedRow(d.lstLayerList), 0);
        EXPECT_EQ(Utf8(d.pnlLayerOwner->text()), "システムレイヤー");
        EXPECT_EQ(Utf8(d.edtLayerName->text()), "背景レイヤー");
        for (QWidget* control : std::vector<QWidget*>{d.edtLayerName, d.cmbLayerAttr, d.btnLayerDelete, d.btnLayerUp,
                                                      d.btnLayerDown})
            EXPECT_FALSE(control->isEnabled()) << Utf8(control->objectName());
        EXPECT_EQ(Utf8(d.cmbLayerAttr->itemText(1)), "ロックレイヤー");
        EXPECT_EQ(Utf8(d.btnLayerUp->toolTip()), "選択したレイヤーを１階層上に移動します");

        // The query proposes レイヤー1, the first free numbered name.
        w.services.dialogs.Queue(plat::mrOk, sj("レイヤー1"));
        Click(d.btnLayerAdd);
        EXPECT_EQ(w.services.dialogs.offered.back(), sj("レイヤー1"));
        EXPECT_EQ(w.services.dialogs.boxes.back().caption, sj("レイヤー名の入力"));
        EXPECT_EQ(w.services.dialogs.boxes.back().text, sj("新しく追加するレイヤーの名前を入力してください"));
        // A new layer goes on top, as row 0, and pushes the background down to row 1.
        EXPECT_EQ(Rows(d.lstLayerList), (std::vector<std::string>{"レイヤー1", "背景レイヤー"}));
        // The background keeps the selection; a click shows the new layer, with its controls.
        EXPECT_EQ(SelectedRow(d.lstLayerList), 1);
        ClickRow(d.lstLayerList, 0);
        // ShownLayer counts layers, not rows: layer 1 is the new layer, shown in row 0.
        EXPECT_EQ(d.ShownLayer, 1);
        EXPECT_EQ(Utf8(d.pnlLayerOwner->text()), "ユーザーレイヤー");
        EXPECT_EQ(Utf8(d.edtLayerName->text()), "レイヤー1");
        EXPECT_TRUE(d.btnLayerDelete->isEnabled());
        // The name field is read-only; names change only through the input query.
        EXPECT_TRUE(d.edtLayerName->isReadOnly());
        // The next proposal skips the name now taken.
        w.services.dialogs.Queue(plat::mrCancel);
        Click(d.btnLayerAdd);
        EXPECT_EQ(w.services.dialogs.offered.back(), sj("レイヤー2"));
        // Edits stay in the dialog until OK; the LayerList block is still empty at this point.
        EXPECT_TRUE(w.Head(hk::kLayerList).empty());  // nothing stored before OK
        Click(d.btnOk);
    });
    form.actLayerSet->trigger();
    EXPECT_TRUE(form.Modified);
    // LayerCount 2 counts the background and the one user layer; the cancelled second Add left
    // nothing.
    EXPECT_EQ(w.Head(hk::kLayerList), (std::vector<std::string>{"LayerCount=2", "Layer.1.LayerName=レイヤー1",
                                                                "Layer.1.FileName=", "Layer.1.Attr=0", "Layer.1.Left=0",
                                                                "Layer.1.Top=0"}));
    EXPECT_TRUE(w.Messages().empty());
}

TEST(LayerSet, RefusalsChangeNothing) {
    // Rows: C, B, A, background.
    struct Case {
        const char* what;
        int row;
        std::function<void(TfrmLayerSet&)> act;
        const char* answer;  // the input query's answer, nullptr: none asked
        const char* message;
    };
    // Each case selects a row, then acts: a rename by a double click, a taken name through Add,
    // and the background case by calling the handler directly, because its button is disabled.
    const Case cases[] = {
        {"rename to another layer's name", 0, [](TfrmLayerSet& d) { DoubleClickRow(d.lstLayerList, 0); }, "A", kNameTaken},
        {"rename to its own name", 1, [](TfrmLayerSet& d) { DoubleClickRow(d.lstLayerList, 1); }, "B", kNameTaken},
        {"rename to the background's name", 1, [](TfrmLayerSet& d) { DoubleClickRow(d.lstLayerList, 1); }, "背景レイヤー",
         kNameTaken},
        {"add a taken name", 2, [](TfrmLayerSet& d) { Click(d.btnLayerAdd); }, "C", kNameTaken},
        {"delete the background", 3, [](TfrmLayerSet& d) { d.btnLayerDeleteClick(); }, nullptr,
         "システムレイヤーのため削除できません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w(LayerList({"A", "B", "C"}));
        const std::vector<std::string> before = w.Head(hk::kLayerList);
        WhenShown<TfrmLayerSet>([&](TfrmLayerSet& d) {
            ClickRow(d.lstLayerList, c.row);
            // The background's delete button is disabled; its handler refuses all the same.
            if (c.answer) w.services.dialogs.Queue(plat::mrOk, sj(c.answer));
            c.act(d);
            // After each refusal both the rows and the selected row are as they were.
            EXPECT_EQ(Rows(d.lstLayerList), (std::vector<std::string>{"C", "B", "A", "背景レイヤー"}));
            EXPECT_EQ(SelectedRow(d.lstLayerList), c.row);
            Click(d.btnOk);
        });
        w.form->actLayerSet->trigger();
        // Exactly one message per case, an error; after OK the stored block still equals what it
        // held before.
        EXPECT_EQ(w.Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(w.services.dialogs.boxes.back().kind, plat::MsgKind::Error);
        EXPECT_EQ(w.Head(hk::kLayerList), before);
    }
}

TEST(LayerSet, RenameMovesAndDeletes) {
    Window w(LayerList({"A", "B", "C"}));
    TfrmMain& form = *w.form;
    WhenShown<TfrmLayerSet>([&](TfrmLayerSet& d) {
        // Rename by a double click; the background is never asked about.
        w.services.dialogs.Queue(plat::mrOk, sj("B2"));
        // Row 1 holds B, so the query offers B as the starting text.
        DoubleClickRow(d.lstLayerList, 1);
        EXPECT_EQ(w.services.dialogs.offered.back(), "B");
        EXPECT_EQ(w.services.dialogs.boxes.back().caption, sj("レイヤー名の変更"));
        EXPECT_EQ(w.services.dialogs.boxes.back().text, sj("レイヤーの新しい名前を入力してください"));
        EXPECT_EQ(Rows(d.lstLayerList), (std::vector<std::string>{"C", "B2", "A", "背景レイヤー"}));
        const size_t asked = w.services.dialogs.boxes.size();
        // Row 3 is the background; its double click opens no query, so the count of boxes does not
        // move.
        DoubleClickRow(d.lstLayerList, 3);
        EXPECT_EQ(w.services.dialogs.boxes.size(), asked);

        // Up twice on one row puts the two layers back; the selection keeps its row.
        ClickRow(d.lstLayerList, 2);
        // Up on row 2 (A) swaps it with B2 above it; the selection stays on index 2, which now
        // shows B2, so a second Up moves B2 back up and restores C, B2, A.
        Click(d.btnLayerUp);
        EXPECT_EQ(Rows(d.lstLayerList), (std::vector<std::string>{"C", "A", "B2", "背景レイヤー"}));
        EXPECT_EQ(SelectedRow(d.lstLayerList), 2);
        Click(d.btnLayerUp);
        EXPECT_EQ(Rows(d.lstLayerList), (std::vector<std::string>{"C", "B2", "A", "背景レイヤー"}));
        // The layer above the background cannot go down, the highest not up.
        Click(d.btnLayerDown);
        ClickRow(d.lstLayerList, 0);
        Click(d.btnLayerUp);
        EXPECT_EQ(Rows(d.lstLayerList), (std::vector<std::string>{"C", "B2", "A", "背景レイヤー"}));
        Click(d.btnLayerDown);
        EXPECT_EQ(Rows(d.lstLayerList), (std::vector<std::string>{"B2", "C", "A", "背景レイヤー"}));

        // Deleting the highest layer hands the selection to the new highest one.
        Click(d.btnLayerDelete);
        EXPECT_EQ(Rows(d.lstLayerList), (std::vector<std::string>{"C", "A", "背景レイヤー"}));
        EXPECT_EQ(SelectedRow(d.lstLayerList), 0);
        EXPECT_EQ(Utf8(d.edtLayerName->text()), "C");
        // Deleting a middle layer keeps the index: the layer that moved down is shown.
        Click(d.btnLayerDown);
        ClickRow(d.lstLayerList, 0);
        EXPECT_EQ(Rows(d.lstLayerList), (std::vector<std::string>{"A", "C", "背景レイヤー"}));
        ClickRow(d.lstLayerList, 1);
        Click(d.btnLayerDelete);
        EXPECT_EQ(Rows(d.lstLayerList), (std::vector<std::string>{"A", "背景レイヤー"}));
        EXPECT_EQ(SelectedRow(d.lstLayerList), 0);
        Click(d.btnOk);
    });
    form.actLayerSet->trigger();
    EXPECT_TRUE(w.Messages().empty());
    EXPECT_TRUE(form.Modified);
    // After OK the store holds LayerCount 2 (the background plus A), with A as Layer.1.
    EXPECT_EQ(form.ZorbelCtrl->File->ReadString(hk::kLayerList, "LayerCount", ""), "2");
    EXPECT_EQ(form.ZorbelCtrl->File->ReadString(hk::kLayerList, "Layer.1.LayerName", ""), "A");
}

TEST(LayerSet, ThirtyTwoLayersTakeNoMore) {
    std::vector<std::string> names;
    // 31 user layers plus the background make 32 rows, the limit.
    for (int n = 1; n < 32; ++n) names.push_back("L" + std::to_string(n));
    Window w(LayerList(names));
    WhenShown<TfrmLayerSet>([&](TfrmLayerSet& d) {
        EXPECT_EQ(d.lstLayerList->count(), 32);
        // Add is tried once with the top row selected and once with the background selected; both
        // are refused with the same message and the count stays 32.
        for (int row : {0, 31}) {
            ClickRow(d.lstLayerList, row);
            w.services.dialogs.Queue(plat::mrOk, "new");
            Click(d.btnLayerAdd);
        }
        EXPECT_EQ(d.lstLayerList->count(), 32);
        // Cancel after refused adds leaves the document unmodified.
        Click(d.btnCancel);
    });
    w.form->actLayerSet->trigger();
    EXPECT_EQ(w.Messages(), (std::vector<std::string>(2, "レイヤーの追加に失敗しました")));
    EXPECT_FALSE(w.form->Modified);
}

TEST(LayerSet, OkWithDuplicateNamesStaysOpenAndCancelGivesEverythingBack) {
    // Two stored layers without names both read as "noname".
    Window w({"<Head=\"LayerList\">", "LayerCount=3", "<Head End>"});
    TfrmMain& form = *w.form;
    // Kept so that the block can be compared after Cancel.
    const std::vector<std::string> before = w.Head(hk::kLayerList);
    core::TLayerCtrl& layers = *form.ZorbelCtrl->Layers;
    bool stayedOpen = false;
    WhenShown<TfrmLayerSet>([&](TfrmLayerSet& d) {
        EXPECT_EQ(Rows(d.lstLayerList), (std::vector<std::string>{"noname", "noname", "背景レイヤー"}));
        // OK with two rows both named noname is refused with a message; stayedOpen records that
        // the dialog did not close.
        Click(d.btnOk);
        stayedOpen = d.isVisible();
        // Edits in place, then Cancel.
        ClickRow(d.lstLayerList, 0);
        w.services.dialogs.Queue(plat::mrOk, "top");
        DoubleClickRow(d.lstLayerList, 0);
        w.services.dialogs.Queue(plat::mrOk, "new");
        Click(d.btnLayerAdd);
        // After the rename and the Add the rows are new, top, noname and the background; row 2 is
        // the remaining noname, so deleting it leaves new, top, background.
        ClickRow(d.lstLayerList, 2);
        Click(d.btnLayerDelete);
        EXPECT_EQ(Rows(d.lstLayerList), (std::vector<std::string>{"new", "top", "背景レイヤー"}));
        Click(d.btnCancel);
    });
    form.actLayerSet->trigger();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(w.Messages(), std::vector<std::string>{"レイヤー名が重複しています"});
    EXPECT_FALSE(form.Modified);
    EXPECT_EQ(w.Head(hk::kLayerList), before);
    // Besides the stored block, the form's layer controller still holds three layers under their
    // old names, so nothing edited in the dialog reached it.
    EXPECT_EQ(layers.Count, 3);
    EXPECT_EQ(layers.NameList.Lines(), (std::vector<std::string>{"noname", "noname", sj("背景レイヤー")}));

    // The next run starts from the layers as they were.
    WhenShown<TfrmLayerSet>([&](TfrmLayerSet& d) {
        EXPECT_EQ(Rows(d.lstLayerList), (std::vector<std::string>{"noname", "noname", "背景レイヤー"}));
        Click(d.btnCancel);
    });
    form.actLayerSet->trigger();
}

TEST(LayerSet, RowsAreSixteenPixelsWithTheirIconAndName) {
    Window w(LayerList({"A"}));
    // The dialog is built directly, with LayerCtrl set by hand and UpdateList called, instead of
    // through the form's action.
    TfrmLayerSet dialog(w.form.get());
    core::TLayerCtrl& layers = *w.form->ZorbelCtrl->Layers;
    layers.GetItem(1).Attr = true;  // a system layer of the author's: icon 2
    dialog.LayerCtrl = &layers;
    dialog.show();
    dialog.UpdateList();
    ClickRow(dialog.lstLayerList, 0);
    w.services.dialogs.Queue(plat::mrOk, "B");
    Click(dialog.btnLayerAdd);
    ASSERT_EQ(Rows(dialog.lstLayerList), (std::vector<std::string>{"B", "A", "背景レイヤー"}));
    // With no selection no highlight colours the rows, so every pixel outside the icon and the
    // name is the base colour.
    dialog.lstLayerList->clearSelection();
    QApplication::processEvents();
    const QImage shot = dialog.lstLayerList->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor base = dialog.lstLayerList->palette().base().color();
    // By row: B, a plain user layer, icon 1; A, marked through Attr, icon 2; the background, icon
    // 0.
    const int icons[] = {1, 2, 0};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QRect rect = dialog.lstLayerList->visualItemRect(dialog.lstLayerList->item(row));
        EXPECT_EQ(rect.height(), editor::kLayerRowHeight);
        // The expected square is the icon painted over the base colour, as the list draws it at
        // the left edge of the row.
        QImage expected(editor::kLayerRowHeight, editor::kLayerRowHeight, QImage::Format_RGB32);
        expected.fill(base);
        QPainter(&expected).drawPixmap(0, 0, dialog.ImageList[static_cast<size_t>(icons[row])]);
        EXPECT_EQ(shot.copy(QRect(rect.topLeft(), expected.size())), expected);
        // Nothing between the icon and the name; the name's ink right of it.
        bool gap = true;
        bool ink = false;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            // Columns 16 to 23 must be base colour on every line of the row, and at least one
            // pixel from column 24 up to the row's right edge must differ, which is the name's
            // text.
            for (int x = 16; x < 24; ++x) gap = gap && shot.pixelColor(x, y) == base;
            for (int x = 24; x < rect.right(); ++x) ink = ink || shot.pixelColor(x, y) != base;
        }
        EXPECT_TRUE(gap);
        EXPECT_TRUE(ink);
    }
}

TEST(LayerSet, HelpOpensItsPageOrNothingWithoutAHelpControl) {
    Window w;
    testutil::WriteFileBytes(w.dir / "help/help_menuoption_layerset.htm", "<html></html>");
    w.form->ZorbelCtrl->Help->HelpPath = fs::path(w.dir / "help");
    TfrmLayerSet dialog(w.form.get());
    dialog.LayerCtrl = w.form->ZorbelCtrl->Layers.get();
    // Without a HelpControl, the Help button opens nothing.
    Click(dialog.btnHelp);
    EXPECT_TRUE(w.services.processes.urls.empty());
    dialog.HelpControl = w.form->ZorbelCtrl->Help.get();
    Click(dialog.btnHelp);
    ASSERT_EQ(w.services.processes.urls.size(), 1u);
    // With the control set, exactly one address is opened, ending in the dialog's page below
    // HelpPath.
    EXPECT_TRUE(w.services.processes.urls[0].endsWith(QStringLiteral("help/help_menuoption_layerset.htm")));
    // A dialog with no parent and no LayerCtrl set returns false from Execute.
    EXPECT_FALSE(TfrmLayerSet(nullptr).Execute());
}

// ---------------------------------------------------------------- system settings

namespace {

// The dialog's controls as one comparable line each.
std::vector<std::string> Shown(const TfrmSystemSet& d) {
    // Names the checked screen-size button, or "none" when none of the three is checked.
    const auto radio = [&] {
        return d.rbScreenSize_vga->isChecked() ? "vga" : d.rbScreenSize_svga->isChecked() ? "svga"
               : d.rbScreenSize_custom->isChecked()                                    ? "custom"
                                                                                       : "none";
    };
    // "-" stands for a combo box with no current item, which an empty text could not tell apart.
    const auto chosen = [](const QComboBox* c) { return c->currentIndex() < 0 ? std::string("-") : Utf8(c->currentText()); };
    // The fourth line pairs the book and the page with whether OK is enabled, since OK depends on
    // a page being chosen.
    return {Utf8(d.edtTitle->text()),
            Utf8(d.edtCreator->text()),
            Utf8(d.edtOpeningGraphic->text()),
            chosen(d.cmbStartBook) + "/" + chosen(d.cmbStartPage) + (d.btnOK->isEnabled() ? " ok" : " no ok"),
            d.chkDebugMode->isChecked() ? "debug" : "no debug",
            std::string(radio()) + " " + Utf8(d.cmbScreenWidth->currentText()) + "x" + Utf8(d.cmbScreenHeight->currentText()),
            Utf8(d.cmbScreenFont->currentText()),
            std::string(d.chkLegacyMode->isChecked() ? "legacy" : "no legacy") +
                (d.chkAutoExtract->isChecked() ? " extract" : " no extract")};
}

// Picks the item with the keyboard, as an author without a mouse would.
void ChooseItem(QComboBox* combo, int index) {
    // Home first when nothing is current, then one Down or Up key per item until the index
    // matches.
    combo->setFocus();
    if (combo->currentIndex() < 0) QTest::keyClick(combo, Qt::Key_Home);
    while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
}

// Replaces the text as typed: select all, then one key event per character carrying it (an
// input method's way for characters no key has), or Delete for no text.
void Retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    // Ctrl+A selects the whole text, so the first typed character replaces it; for no text, Delete
    // clears the selection.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Delete);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane is a surrogate pair and is sent as one two-unit
        // event, so an emoji arrives whole.
        const qsizetype length = text[i].isHighSurrogate() ? 2 : 1;
        const QString character = text.mid(i, length);
        QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, character, {});
        QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, character, {});
        // Skips the low surrogate that was already sent with its high one.
        i += length - 1;
    }
}

// A combo box is typed into through its editable line.
void Retype(QComboBox* combo, const QString& text) { Retype(combo->lineEdit(), text); }

// A second book, other, with the pages o1 and o2, added after the document's head blocks, so the
// start book and page boxes have a choice.
const std::vector<std::string> kStartBooks = {"<Book=\"other\">", "<Page=\"o1\">", "<Page End>", "<Page=\"o2\">",
                                              "<Page End>", "<Book End>"};

}  // namespace

TEST(SystemSet, ReadsAndWritesTheChosenKeys) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;  // of head block Zorbel, besides its stamps
        std::vector<std::string> shown;
        std::function<void(TfrmSystemSet&)> steps;
        std::vector<std::string> written;  // the eleven keys after OK
    };
    // What the dialog shows when the Zorbel block holds nothing but FileType, CommandVersion and
    // Other.
    const std::vector<std::string> defaults = {"", "Quillery User", "", "スタートブック/スタートページ ok", "no debug",
                                               "vga 640x480", "ＭＳ ゴシック", "no legacy extract"};
    // The eleven keys OK writes when none were set, in the order they are appended.
    const std::vector<std::string> defaultsWritten = {
        "Title=", "Copyright=Quillery User", "Opening=", "StartBook=スタートブック", "StartPage=スタートページ",
        "DebugMode=0", "ImageWidth=640", "ImageHeight=480", "FontName=ＭＳ ゴシック", "LegacyMode=0", "AutoExtract=1"};
    const Case cases[] = {
        {"no keys", {}, defaults, [](TfrmSystemSet&) {}, defaultsWritten},
        {"every key set",
         {"Title=物語", "Copyright=me", "Opening=op.png", "StartBook=other", "StartPage=o2", "DebugMode=1",
          "ImageWidth=800", "ImageHeight=600", "FontName=IPAGothic", "LegacyMode=1", "AutoExtract=0"},
         {"物語", "me", "op.png", "other/o2 ok", "debug", "svga 800x600", "IPAGothic", "legacy no extract"},
         [](TfrmSystemSet&) {},
         {"Title=物語", "Copyright=me", "Opening=op.png", "StartBook=other", "StartPage=o2", "DebugMode=1",
          "ImageWidth=800", "ImageHeight=600", "FontName=IPAGothic", "LegacyMode=1", "AutoExtract=0"}},
        {"a start book the document lacks, then chosen by the author",
         {"StartBook=gone", "StartPage=o1"},
         {"", "Quillery User", "", "-/- no ok", "no debug", "vga 640x480", "ＭＳ ゴシック", "no legacy extract"},
         [](TfrmSystemSet& d) {
             // Item 1 is the book other, and item 1 of its pages is o2, as the written keys below
             // confirm.
             ChooseItem(d.cmbStartBook, 1);
             // The other book's pages, none chosen: OK waits for a page.
             EXPECT_EQ(d.cmbStartPage->count(), 2);
             EXPECT_EQ(d.cmbStartPage->currentIndex(), -1);
             EXPECT_FALSE(d.btnOK->isEnabled());
             ChooseItem(d.cmbStartPage, 1);
             EXPECT_TRUE(d.btnOK->isEnabled());
         },
         {"Title=", "Copyright=Quillery User", "Opening=", "StartBook=other", "StartPage=o2", "DebugMode=0",
          "ImageWidth=640", "ImageHeight=480", "FontName=ＭＳ ゴシック", "LegacyMode=0", "AutoExtract=1"}},
        {"800 x 480 is custom; SVGA chosen",
         {"ImageWidth=800", "ImageHeight=480"},
         {"", "Quillery User", "", "スタートブック/スタートページ ok", "no debug", "custom 800x480", "ＭＳ ゴシック",
          "no legacy extract"},
         [](TfrmSystemSet& d) {
             d.PageControl->setCurrentWidget(d.tabScreen);
             Tick(d.rbScreenSize_svga);
         },
         {"Title=", "Copyright=Quillery User", "Opening=", "StartBook=スタートブック", "StartPage=スタートページ",
          "DebugMode=0", "ImageWidth=800", "ImageHeight=600", "FontName=ＭＳ ゴシック", "LegacyMode=0", "AutoExtract=1"}},
        {"custom sizes typed, one not a number",
         {},
         defaults,
         [](TfrmSystemSet& d) {
             d.PageControl->setCurrentWidget(d.tabScreen);
             Tick(d.rbScreenSize_custom);
             // wide is not a number, so ImageWidth falls back to 640, while the typed height 720
             // is written as it stands.
             Retype(d.cmbScreenWidth, QStringLiteral("wide"));
             Retype(d.cmbScreenHeight, QStringLiteral("720"));
             Retype(d.cmbScreenFont, QStringLiteral("IPAMincho"));
             d.PageControl->setCurrentWidget(d.tabBasic);
             Retype(d.edtTitle, QString::fromUtf8("題名"));
             Retype(d.edtCreator, QString());
             Tick(d.chkDebugMode);
             d.PageControl->setCurrentWidget(d.tabLegacy);
             Tick(d.chkLegacyMode);
             Tick(d.chkAutoExtract);
         },
         {"Title=題名", "Copyright=", "Opening=", "StartBook=スタートブック", "StartPage=スタートページ", "DebugMode=1",
          "ImageWidth=640", "ImageHeight=720", "FontName=IPAMincho", "LegacyMode=1", "AutoExtract=0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Other=kept is a key the dialog does not manage; it must stay in its place, ahead of the
        // written keys.
        std::vector<std::string> zorbel = {"FileType=QY3", "CommandVersion=19", "Other=kept"};
        zorbel.insert(zorbel.end(), c.keys.begin(), c.keys.end());
        std::vector<std::string> lines = edtest::Document(zorbel);
        lines.insert(lines.end(), kStartBooks.begin(), kStartBooks.end());
        Window w;
        // The window's document is rewritten and opened again, so the case's keys and the extra
        // book are what the dialog reads.
        edtest::WriteDocument(w.document, lines);
        ASSERT_TRUE(w.form->OpenDocument(w.document));
        WhenShown<TfrmSystemSet>([&](TfrmSystemSet& d) {
            EXPECT_EQ(d.PageControl->currentWidget(), d.tabBasic);
            EXPECT_EQ(Shown(d), c.shown);
            c.steps(d);
            QTest::mouseClick(d.btnOK, Qt::LeftButton);
        });
        w.form->actSystemSet->trigger();
        EXPECT_TRUE(w.form->Modified);
        EXPECT_TRUE(w.Messages().empty());
        std::vector<std::string> expected = {"FileType=QY3", "CommandVersion=19", "Other=kept"};
        // Keys the document had keep their lines; the others follow in the order written.
        std::vector<std::string> written = w.Head(hk::kZorbel);
        std::vector<std::string> sorted(written.begin() + 3, written.end());
        std::vector<std::string> want = c.written;
        std::sort(sorted.begin(), sorted.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(std::vector<std::string>(written.begin(), written.begin() + 3), expected);
        EXPECT_EQ(sorted, want);
        if (c.keys.empty()) {
            EXPECT_EQ(std::vector<std::string>(written.begin() + 3, written.end()), c.written);
        }
    }
}

TEST(SystemSet, ADocumentWithoutTheBlockGetsItAppended) {
    edtest::Services services;
    testutil::TempDir dir;
    // A controller with no main window; New starts a document without a Zorbel block, so
    // SaveSettings has to append one.
    editor::TZorbelCtrl ctrl{fs::path(dir.path())};
    ctrl.New();
    TfrmSystemSet dialog(nullptr);
    dialog.ZorbelCtrl = &ctrl;
    dialog.LoadSettings();
    EXPECT_EQ(Shown(dialog), (std::vector<std::string>{"", "Quillery User", "", "スタートブック/スタートページ ok",
                                                       "no debug", "vga 640x480", "ＭＳ ゴシック", "no legacy extract"}));
    dialog.SaveSettings();
    const plat::TStringList& lines = ctrl.File->Lines;
    // The appended block is thirteen lines at the very end of the file: the head line, the eleven
    // keys from Title to AutoExtract, and the end line.
    ASSERT_GE(lines.Count(), 13);
    EXPECT_EQ(lines[lines.Count() - 13], "<Head=\"Zorbel\">");
    EXPECT_EQ(lines[lines.Count() - 12], "Title=");
    EXPECT_EQ(lines[lines.Count() - 2], "AutoExtract=1");
    EXPECT_EQ(lines[lines.Count() - 1], "<Head End>");
}

TEST(SystemSet, CancelAndRefusedTextsWriteNothing) {
    Window w;
    TfrmMain& form = *w.form;
    const std::vector<std::string> before = w.Head(hk::kZorbel);
    bool stayedOpen = false;
    WhenShown<TfrmSystemSet>([&](TfrmSystemSet& d) {
        // Only the characters that cannot be stored are named: 한 and 글 from the title and 😀 from
        // the font, while the space and ok pass.
        Retype(d.edtTitle, QString::fromUtf8("한글 ok"));
        Retype(d.cmbScreenFont, QString::fromUtf8("😀"));
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
        // After the refused OK the dialog is still open; Escape then closes it as a cancel.
        stayedOpen = d.isVisible();
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    form.actSystemSet->trigger();
    EXPECT_TRUE(stayedOpen);
    // Each character that cannot be stored is named, in the order the controls are checked.
    const std::string prefix = "入力された文字列には使えない文字が含まれています：";
    ASSERT_EQ(w.Messages().size(), 1u);
    // Either order is accepted, so the test does not pin which of the two controls is checked
    // first.
    EXPECT_TRUE(w.Messages()[0] == prefix + "한글😀" || w.Messages()[0] == prefix + "😀한글") << w.Messages()[0];
    EXPECT_EQ(w.Head(hk::kZorbel), before);
    EXPECT_FALSE(form.Modified);

    // OK disabled: the button's handler closes nothing either.
    WhenShown<TfrmSystemSet>([&](TfrmSystemSet& d) {
        // With no page current, OK is disabled; calling btnOKClick directly shows that the handler
        // refuses too.
        d.cmbStartPage->setCurrentIndex(-1);
        EXPECT_FALSE(d.btnOK->isEnabled());
        d.btnOKClick();
        EXPECT_TRUE(d.isVisible());
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    form.actSystemSet->trigger();
    EXPECT_EQ(w.Head(hk::kZorbel), before);
    EXPECT_FALSE(form.Modified);
}

TEST(SystemSet, UntouchedTextsKeepTheirBytes) {
    Window w;
    // "纊" in its NEC-selected code; shown and read back it would become FA 5C.
    const std::string title = "\xED\x40";
    w.form->ZorbelCtrl->File->WriteString(hk::kZorbel, hk::kTitle, title);
    w.form->ZorbelCtrl->File->WriteString(hk::kZorbel, hk::kFontName, title);
    // OK is pressed without touching either box, so the stored bytes must come back as they were,
    // not as a new encoding of what was shown.
    WhenShown<TfrmSystemSet>([&](TfrmSystemSet& d) { QTest::mouseClick(d.btnOK, Qt::LeftButton); });
    w.form->actSystemSet->trigger();
    EXPECT_EQ(w.form->ZorbelCtrl->File->ReadString(hk::kZorbel, hk::kTitle, ""), title);
    EXPECT_EQ(w.form->ZorbelCtrl->File->ReadString(hk::kZorbel, hk::kFontName, ""), title);
}

TEST(SystemSet, OpeningPictureKeypadAndHelp) {
    Window w;
    TfrmMain& form = *w.form;
    testutil::WriteFileBytes(w.dir / "elsewhere/title.png", "png");
    testutil::WriteFileBytes(w.dir / "help/help_menusystem.htm", "<html></html>");
    form.ZorbelCtrl->Help->HelpPath = fs::path(w.dir / "help");
    WhenShown<TfrmSystemSet>([&](TfrmSystemSet& d) {
        // The file dialog answers with a picture outside the document folder; the file is copied
        // beside the document, and only its name stays in the box and in Opening.
        w.services.dialogs.Queue(plat::mrOk, w.dir / "elsewhere/title.png");
        QTest::mouseClick(d.btnOpeningGraphic, Qt::LeftButton);
        EXPECT_EQ(Utf8(d.edtOpeningGraphic->text()), "title.png");
        EXPECT_EQ(w.services.dialogs.proposed.back(), form.ZorbelCtrl->DocumentFolder);
        // The size boxes drop down the keypad, digits only.
        d.PageControl->setCurrentWidget(d.tabScreen);
        // Mode is set to 2 first, so the check below shows that opening the keypad from a size box
        // sets it to 0.
        editor::frmValueEdit->Mode = 2;
        // F4 on the height box shows the shared frmValueEdit keypad, aimed at that box.
        QTest::keyClick(d.cmbScreenHeight, Qt::Key_F4);
        EXPECT_TRUE(editor::frmValueEdit->isVisible());
        EXPECT_EQ(editor::frmValueEdit->Target, d.cmbScreenHeight);
        EXPECT_EQ(editor::frmValueEdit->Mode, 0);
        editor::frmValueEdit->hide();
        // Help opens help_menusystem.htm below HelpPath; the address is checked once the dialog
        // has closed.
        QTest::mouseClick(d.btnHelp, Qt::LeftButton);
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    form.actSystemSet->trigger();
    EXPECT_TRUE(fs::exists(fs::path(w.dir / "title.png")));
    EXPECT_EQ(form.ZorbelCtrl->File->ReadString(hk::kZorbel, hk::kOpening, ""), "title.png");
    ASSERT_EQ(w.services.processes.urls.size(), 1u);
    EXPECT_TRUE(w.services.processes.urls[0].endsWith(QStringLiteral("help/help_menusystem.htm")));

    // A document never saved: the warning, and no file dialog.
    form.NewDocument();
    const size_t asked = w.services.dialogs.boxes.size();
    WhenShown<TfrmSystemSet>([&](TfrmSystemSet& d) {
        QTest::mouseClick(d.btnOpeningGraphic, Qt::LeftButton);
        EXPECT_TRUE(d.edtOpeningGraphic->text().isEmpty());
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    form.actSystemSet->trigger();
    // Exactly one more box, the warning; no file dialog was asked for.
    ASSERT_EQ(w.services.dialogs.boxes.size(), asked + 1);
    EXPECT_EQ(Utf8(w.services.dialogs.boxes.back().shown), "この機能を使うためには\nファイルを一度セーブする必要があります");
    EXPECT_EQ(w.services.dialogs.boxes.back().kind, plat::MsgKind::Warning);
}

// ---------------------------------------------------------------- help settings and version

TEST(Config, EditsTheHelpControlsSettings) {
    Window w;
    TfrmMain& form = *w.form;
    editor::THelpControl& help = *form.ZorbelCtrl->Help;
    help.HelpPath = fs::path(w.dir / "docs");
    help.HelpUrl = "https://example.org/help/";
    help.HelpConnect = true;
    help.HelpConnectAsk = false;
    // A folder name with Japanese and Hangul, to show that the local help path takes any
    // character.
    const QString local = QString::fromStdString(w.dir / "ヘルプ 한");
    WhenShown<TfrmConfig>([&](TfrmConfig& d) {
        EXPECT_EQ(Utf8(d.windowTitle()), "環境設定");
        EXPECT_EQ(d.PageControl->currentWidget(), d.tabHelp);
        // The dialog opens on the help tab, with the first tab hidden.
        EXPECT_FALSE(d.PageControl->isTabVisible(0));
        EXPECT_EQ(Utf8(d.edtLocalHelpPath->text()), w.dir / "docs");
        EXPECT_EQ(Utf8(d.edtNetworkHelpPath->text()), "https://example.org/help/");
        EXPECT_TRUE(d.chkNetworkConnect->isChecked());
        EXPECT_FALSE(d.chkNetworkConnectAsk->isChecked());
        // A folder may hold any character; the online location only what code page 932 holds.
        Retype(d.edtLocalHelpPath, local);
        Retype(d.edtNetworkHelpPath, QString::fromUtf8("https://例.jp/😀/"));
        // The emoji in the address refuses OK and the dialog stays; after it is typed again
        // without the emoji, OK is accepted.
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        Retype(d.edtNetworkHelpPath, QString::fromUtf8("https://例.jp/"));
        Tick(d.chkNetworkConnect);
        Tick(d.chkNetworkConnectAsk);
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    form.actHelpConfig->trigger();
    // Only one message, for the emoji; the Hangul in the folder name raised none.
    EXPECT_EQ(w.Messages(), std::vector<std::string>{"入力された文字列には使えない文字が含まれています：😀"});
    EXPECT_EQ(help.HelpPath, fs::path(local.toStdString()));
    EXPECT_EQ(help.HelpUrl, sj("https://例.jp/"));
    EXPECT_FALSE(help.HelpConnect);
    EXPECT_TRUE(help.HelpConnectAsk);
    // Help settings are not part of the document, so Modified stays false.
    EXPECT_FALSE(form.Modified);

    // The defaults come back on their buttons; Cancel keeps what the help control has.
    WhenShown<TfrmConfig>([&](TfrmConfig& d) {
        QTest::mouseClick(d.btnLocalHelpPath_Default, Qt::LeftButton);
        QTest::mouseClick(d.btnNetworkHelpPath_Default, Qt::LeftButton);
        // The local default is program/help below the program folder given to the form; the online
        // default is empty.
        EXPECT_EQ(Utf8(d.edtLocalHelpPath->text()), w.dir / "program/help");
        EXPECT_TRUE(d.edtNetworkHelpPath->text().isEmpty());
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    form.actHelpConfig->trigger();
    // Cancel after the default buttons leaves HelpPath as the earlier OK set it.
    EXPECT_EQ(help.HelpPath, fs::path(local.toStdString()));
    WhenShown<TfrmConfig>([&](TfrmConfig& d) {
        QTest::mouseClick(d.btnLocalHelpPath_Default, Qt::LeftButton);
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    form.actHelpConfig->trigger();
    EXPECT_EQ(help.HelpPath, fs::path(w.dir / "program/help"));
    EXPECT_EQ(help.HelpUrl, sj("https://例.jp/"));

    // The settings reach the store when the window ends, and the next start reads them.
    w.form.reset();
    TfrmMain again(w.document, fs::path(w.dir / "program"));
    EXPECT_EQ(again.ZorbelCtrl->Help->HelpUrl, sj("https://例.jp/"));
    EXPECT_FALSE(again.ZorbelCtrl->Help->HelpConnect);
}

TEST(Version, ShowsTheProgramAndCommandVersions) {
    Window w;
    WhenShown<TfrmVersion>([&](TfrmVersion& d) {
        EXPECT_EQ(Utf8(d.windowTitle()), "バージョン情報");
        EXPECT_EQ(Utf8(d.ProductName->text()), "Quillery３");
        EXPECT_EQ(Utf8(d.lblVersion->text()), "Version 3.100");
        EXPECT_EQ(Utf8(d.lblCmdVer->text()), "Command Version : 19");
        EXPECT_FALSE(d.ProgramIcon->pixmap().isNull());
        // Return closes the version dialog; it does not touch the document.
        QTest::keyClick(&d, Qt::Key_Return);
    });
    w.form->actVersion->trigger();
    EXPECT_FALSE(w.form->Modified);
}

// ---------------------------------------------------------------- place

// Every settings dialog opens from its action centred on the main window at the size its layout
// gives it, frames counted as for the command dialogs.
TEST(SettingsDialogs, EachOpensCentredOnTheMainWindowAtItsRealSize) {
    Window w;
    TfrmMain& form = *w.form;
    form.setGeometry(50, 50, 1100, 800);
    form.show();
    // The centre of the 1100 by 800 geometry placed at 50,50 is 600,450.
    const QPoint centre(50 + 550, 50 + 400);
    const fs::path other = w.dir / "other.zf3";
    edtest::WriteDocument(other, edtest::Document({"FileType=QY3"}));
    struct Case {
        const char* form;
        QAction* action;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"frmSystemSet", form.actSystemSet, {}},
        {"frmVariableSet", form.actVariableSet, {}},
        {"frmLayerSet", form.actLayerSet, {}},
        {"frmConfig", form.actHelpConfig, {}},
        {"frmVersion", form.actVersion, {}},
        {"frmImportBook", form.actImportBook, [&] { w.services.dialogs.Queue(plat::mrOk, other.native()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        if (c.before) c.before();
        QRect seen;
        std::string name;
        // The timer takes the frame geometry as shown and rejects, so trigger returns; if no
        // dialog came, seen stays null and the assertion below fails.
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                seen = dialog->frameGeometry();
                name = dialog->objectName().toStdString();
                dialog->reject();
            }
        });
        c.action->trigger();
        ASSERT_FALSE(seen.isNull());
        EXPECT_EQ(name, c.form);
        // A one-pixel tolerance, since centring a dialog whose size differs from the window's by
        // an odd number of pixels has to round.
        EXPECT_LE(std::abs(seen.center().x() - centre.x()), 1) << seen.x() << "," << seen.y() << " " << seen.width();
        EXPECT_LE(std::abs(seen.center().y() - centre.y()), 1) << seen.x() << "," << seen.y() << " " << seen.height();
    }
}
