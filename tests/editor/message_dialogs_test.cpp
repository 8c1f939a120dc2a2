// links: zeditor Qt6::Test
// The message and string dialogs: the stored text against the editor's lines, the tag and
// variable buttons, the check of variable signs on OK, the keys of @MessageDraw and @StringCtrl,
// the keys Enter and Escape, the area picker's round trip and a run through the dispatcher.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "core/cmd_obj.h"
#include "editor/Cmd_mes.h"
#include "editor/Cmd_pal.h"
#include "editor/Cmd_strc.h"
#include "editor/Flag_sel.h"
#include "editor/Frmfont.h"
#include "editor/Oqy_ctrl.h"
#include "editor/Shared_forms.h"
#include "dialog_testing.h"
#include "editor_testing.h"
#include "platform/qtext.h"
#include "testutil.h"

using editor::TfrmCmdMessageDraw;
using editor::TfrmCmdStringCtrl;
using editor::TTextCommandDialog;
using testutil::sj;

namespace {

// The two refusal texts that OK shows when a sign's count is odd; the OK test compares the last
// message box's text with them, one for % and one for $.
const char kPercentError[] = "メッセージ解析エラー：\"%\"の数が合いません。";
const char kDollarError[] = "メッセージ解析エラー：\"$\"の数が合いません。";

// A new document with two numeric, two string variables (one of each scoped) and one layer
// over the background, the shared picker, and the services' doubles.
struct Fixture {
    // Members are built in the order declared, so the service doubles exist before the controller
    // and are destroyed after it, and the temp dir exists before ctrl takes its path.
    edtest::Services services;
    testutil::TempDir dir;
    editor::TSharedForms forms;
    editor::TZorbelCtrl ctrl{dir.path()};

    Fixture() {
        // New() comes first so the variables and the layer land in the fresh document; the load
        // tests expect the combo to list this layer second of three, between テキストレイヤー and 背景レイヤー.
        ctrl.New();
        ctrl.Variables->DefineValueVar("score", 0);
        // The leading slash marks the scoped variables; the chooser lists them without it (turn,
        // place) and the @StringCtrl combo as $place$.
        ctrl.Variables->DefineValueVar("/turn", 0);
        ctrl.Variables->DefineStringVar("name", "");
        ctrl.Variables->DefineStringVar("/place", "");
        core::TLayerInfo layer;
        layer.Name = sj("立ち絵");
        ctrl.Layers->InsertAfter(0, layer);
    }
};

using dlgtest::Command;
using dlgtest::LinesOf;

// Runs check on the modal window that the next step opens (a pop-up, the chooser, the picker
// or a dialog under Execute); a window of another kind fails the test and is closed. Polled, so
// that events handled before the window opens do not miss it.
template <class TWindow>
void WhenModal(std::function<void(TWindow&)> check) {
    // Allocated on the heap because it must outlive this call; once a modal appears it stops and
    // deletes itself through deleteLater.
    auto* poll = new QTimer();
    // check is captured by value, so the std::function lives as long as the connection and not
    // just this call.
    QObject::connect(poll, &QTimer::timeout, [poll, check] {
        QWidget* modal = QApplication::activeModalWidget();
        // No modal yet: keep polling. An interval of 0 fires on each pass of the event loop,
        // including the nested loop that exec() of a modal runs, which is where check ends up
        // running.
        if (modal == nullptr) return;
        // Stopped before check runs, so a window that check itself opens cannot fire this slot a
        // second time.
        poll->stop();
        poll->deleteLater();
        if (auto* window = dynamic_cast<TWindow*>(modal)) {
            check(*window);
            return;
        }
        ADD_FAILURE() << "another modal window opened";
        // Only a QDialog can be rejected here; another kind of modal widget is reported but left
        // open.
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    poll->start(0);
}

// The editor holds text with characters [from, to) selected (no selection when equal).
void Select(QPlainTextEdit* editor, const QString& text, int from, int to) {
    editor->setPlainText(text);
    // The anchor goes to from and the cursor to to, so ("xabcx", 1, 4) selects "abc" and (…, 1, 1)
    // leaves only a caret after the first x.
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

// Typed text: ASCII as keys, anything else committed by the input method, as Japanese arrives.
void Type(QWidget* editor, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // ASCII goes through key clicks, so the editor's own key handling (shortcuts, Return)
        // applies to it.
        if (text[i].unicode() < 0x80) {
            QTest::keyClicks(editor, QString(text[i]));
            continue;
        }
        // A surrogate pair is committed as one string; 😀 is two UTF-16 units and splitting it
        // would send a lone surrogate. A high surrogate at the very end is sent alone.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QInputMethodEvent commit;
        commit.setCommitString(text.mid(i, length));
        QApplication::sendEvent(editor, &commit);
        // Skips the low surrogate just committed; the loop's ++i then moves past the pair.
        i += length - 1;
    }
}

void Click(QAbstractButton* button) {
    // ASSERT in a void helper returns only from the helper; the failure is recorded and the
    // calling test goes on.
    ASSERT_NE(button, nullptr);
    // Callers must show the dialog (or be inside its modal run) before clicking, or this assertion
    // fails.
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace

// ---------------------------------------------------------------- stored text and editor lines

TEST(MessageText, LinesOpenFromTheStoredTextAndAnEditRebuildsIt) {
    Fixture f;
    struct Case {
        const char* stored;
        const char* shown;      // the editor's text
        const char* afterEdit;  // written after an edit that leaves the lines as they were
    };
    const Case cases[] = {
        {"A##B", "A\n\nB", "A# #B"},
        {"A#", "A\n", "A"},  // the empty last line is not a line of its own
        {"#", "\n", " "},
        {"", "", ""},
        {"一行目#表示<B>太字<N>#", "一行目\n表示<B>太字<N>\n", "一行目#表示<B>太字<N>"},
        {"  空白 ", "  空白 ", "  空白 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each case runs twice: once untouched, and once after an edit that changes nothing, to
        // show that the modified flag alone decides whether the text is rebuilt from the lines.
        for (const bool edit : {false, true}) {
            TfrmCmdMessageDraw dialog(nullptr);
            dialog.ZorbelCtrl = &f.ctrl;
            dialog.LoadCommand(Command(core::ctMessageDraw, {std::string("MessageDraw.Text=") + c.stored}));
            EXPECT_EQ(dialog.memMessage->toPlainText().toStdString(), c.shown);
            // Loading must leave the document unmodified; otherwise MemoToText would rebuild the
            // text even without an edit.
            EXPECT_FALSE(dialog.memMessage->document()->isModified());
            if (edit) {
                dialog.show();
                dialog.memMessage->moveCursor(QTextCursor::End);
                // Typing X and deleting it leaves the same characters but marks the document
                // modified.
                QTest::keyClick(dialog.memMessage, Qt::Key_X);
                QTest::keyClick(dialog.memMessage, Qt::Key_Backspace);
                EXPECT_EQ(dialog.memMessage->toPlainText().toStdString(), c.shown);
            }
            dialog.MemoToText();
            // Rebuilt text: "A##B" shows as the lines A, "", B; the empty line comes back as a
            // space, giving "A# #B". "#" shows as one empty line plus an empty last line that is
            // dropped, so only " " is left.
            EXPECT_EQ(plat::ToUtf8(dialog.Text), edit ? c.afterEdit : c.stored);
            // MemoToText resets the modified flag after it writes Text.
            EXPECT_FALSE(dialog.memMessage->document()->isModified());
        }
    }
}

TEST(MessageText, BytesOfTheStoredTextComeBackUnchangedWithoutAnEdit) {
    Fixture f;
    // "\x87\x40" (a circled one) and "\xED\x40" (an NEC-selected IBM extension) do not survive a
    // round trip through Unicode as the same bytes; unedited, the text is never converted.
    const std::string stored = std::string("MessageDraw.Text=") + "\xED\x40" + "##" + "\x87\x40";
    // The command is built by hand here so that the raw bytes go into Params exactly as written.
    core::TZorbelCommand command;
    command.Type = core::ctMessageDraw;
    command.Params.Add(stored);
    TfrmCmdMessageDraw dialog(nullptr);
    dialog.ZorbelCtrl = &f.ctrl;
    dialog.LoadCommand(command);
    dialog.MemoToText();
    dialog.SaveCommand(command);
    // With no edit, Text is never converted, so SaveCommand writes back the same bytes that were
    // loaded.
    EXPECT_EQ(command.Params[0], stored);
}

// ---------------------------------------------------------------- OK and its checks

TEST(MessageText, OkRefusesUnpairedSignsAndCharactersOutsideTheCodePage) {
    struct Case {
        const char* typed;
        const char* box;  // nullptr: accepted
    };
    const Case cases[] = {
        {"100%", kPercentError},
        {"$name", kDollarError},
        {"%score%点と$name$さん", nullptr},
        {"割合は100%%", nullptr},
        {"絵文字😀", "入力された文字列には使えない文字が含まれています：😀"},
    };
    for (const bool message : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (message ? " message" : " string"));
            // A fresh fixture per case, so the dialogs double holds only the boxes of this case.
            Fixture f;
            std::unique_ptr<TTextCommandDialog> dialog;
            if (message)
                dialog = std::make_unique<TfrmCmdMessageDraw>(nullptr);
            else
                dialog = std::make_unique<TfrmCmdStringCtrl>(nullptr);
            dialog->ZorbelCtrl = &f.ctrl;
            core::TZorbelCommand command = Command(message ? core::ctMessageDraw : core::ctStringCtrl, {"keep=1"});
            bool stayedOpen = false;
            // The check runs inside Execute's modal loop; it types, presses OK and then sees
            // whether the dialog closed.
            WhenModal<TTextCommandDialog>([&](TTextCommandDialog& d) {
                d.memMessage->setFocus();
                Type(d.memMessage, QString::fromUtf8(c.typed));
                QTest::mouseClick(d.btnOK, Qt::LeftButton);
                // Read before Cancel, which would close the dialog either way.
                stayedOpen = d.isVisible();
                if (stayedOpen) QTest::mouseClick(d.btnCancel, Qt::LeftButton);
            });
            // Execute returns true only when OK closed the dialog; after a refused OK the test
            // presses Cancel, so it returns false.
            const bool ok = dialog->Execute(command);
            EXPECT_EQ(ok, c.box == nullptr);
            EXPECT_EQ(stayedOpen, c.box != nullptr);
            if (c.box != nullptr) {
                ASSERT_EQ(f.services.dialogs.boxes.size(), 1u);
                EXPECT_EQ(f.services.LastText(), c.box);
                EXPECT_EQ(f.services.dialogs.boxes[0].kind, plat::MsgKind::Error);
                EXPECT_EQ(f.services.dialogs.boxes[0].buttons, plat::mbOK);
                // A refused OK followed by Cancel leaves the command's lines as they were, with no
                // text key added.
                EXPECT_EQ(LinesOf(command), std::vector<std::string>{"keep=1"});
            } else {
                EXPECT_TRUE(f.services.dialogs.boxes.empty());
                // Used only in the failure message of the next check.
                const std::string key = message ? "MessageDraw.Text=" : "StringCtrl.Text=";
                EXPECT_EQ(command.ReadString(message ? "MessageDraw.Text" : "StringCtrl.Text", "?"), sj(c.typed)) << key;
            }
        }
    }
}

// ---------------------------------------------------------------- tag buttons

TEST(MessageTags, EachButtonInsertsItsTagsAroundOrBeforeTheSelection) {
    // None: no dialog is answered; Step: the pop-up's track bar closes with OK; Colour and
    // ColourCancel: the colour request of the dialogs double is answered with OK plus a value, or
    // with Cancel.
    enum Answer { None, Step, Colour, ColourCancel };
    struct Case {
        const char* button;
        bool selected;  // "abc" of "xabcx" selected, else the caret after the first x
        Answer answer;
        int value;  // the track bar's position, or the colour picked
        const char* result;
    };
    const Case cases[] = {
        {"tbFontNormal", true, None, 0, "x<N>abcx"},
        {"tbFontNormal", false, None, 0, "x<N>abcx"},
        {"tbFontBold", true, None, 0, "x<B>abc<N>x"},
        {"tbFontBold", false, None, 0, "x<B>abcx"},
        {"tbFontItalic", true, None, 0, "x<I>abc<N>x"},
        {"tbFontItalic", false, None, 0, "x<I>abcx"},
        {"tbKey", true, None, 0, "x<KEY>abcx"},
        {"tbKey", false, None, 0, "x<KEY>abcx"},
        {"tbFontSize", true, Step, 3, "x<+3>abc<-3>x"},
        {"tbFontSize", false, Step, 3, "x<+3>abcx"},
        {"tbFontSize", true, Step, -2, "x<-2>abc<+2>x"},
        {"tbFontSize", false, Step, -2, "x<-2>abcx"},
        {"tbFontSize", true, Step, 10, "x<+10>abc<-10>x"},
        {"tbFontSize", true, Step, 0, "xabcx"},
        {"tbFontSize", true, None, 5, "xabcx"},  // cancelled at 5
        {"tbWait", true, Step, 15, "x<W15>abcx"},
        {"tbWait", false, Step, 15, "x<W15>abcx"},
        {"tbWait", true, Step, 0, "xabcx"},
        {"tbWait", true, None, 7, "xabcx"},
        {"tbFontColor", true, Colour, 0x0000FF, "x<clRed>abcx"},
        {"tbFontColor", false, Colour, 0xFFFFFF, "x<clWhite>abcx"},
        // blue 0x80, green 0x40, red 0x20
        {"tbFontColor", true, Colour, 0x804020, "x<0x00804020>abcx"},
        {"tbFontColor", true, ColourCancel, 0, "xabcx"},
    };
    // One dialog serves every case; Select resets the text and the selection each time.
    Fixture f;
    TfrmCmdMessageDraw dialog(nullptr);
    dialog.ZorbelCtrl = &f.ctrl;
    dialog.LoadCommand(Command(core::ctMessageDraw, {}));
    dialog.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.selected ? " selected " : " caret ") + std::to_string(c.value));
        Select(dialog.memMessage, QStringLiteral("xabcx"), 1, c.selected ? 4 : 1);
        // Cleared so that the count of boxes checked below covers only this click.
        f.services.dialogs.boxes.clear();
        // The colour goes in as a decimal string of a blue-green-red value: 0x0000FF is red in the
        // low byte, written <clRed>, and 0x804020 has no name, so it is written as eight hex
        // digits.
        if (c.answer == Colour) f.services.dialogs.Queue(plat::mrOk, std::to_string(c.value));
        if (c.answer == ColourCancel) f.services.dialogs.Queue(plat::mrCancel);
        // Only the size and wait buttons open the track-bar pop-up; the colour button goes through
        // the dialogs double instead.
        const bool popup = std::string(c.button) == "tbFontSize" || std::string(c.button) == "tbWait";
        bool asked = false;
        if (popup) {
            WhenModal<editor::TfrmFontSetting>([&](editor::TfrmFontSetting& p) {
                asked = true;
                const bool size = std::string(c.button) == "tbFontSize";
                // The pop-up is expected in Mode 1 for size (range -10 to 10) and Mode 2 for wait
                // (0 to 20).
                EXPECT_EQ(p.Mode, size ? 1 : 2);
                EXPECT_EQ(p.windowTitle().toStdString(), size ? "フォントサイズ変更" : "ウェイトタイム設定");
                EXPECT_EQ(p.TrackBar->minimum(), size ? -10 : 0);
                EXPECT_EQ(p.TrackBar->maximum(), size ? 10 : 20);
                // Under the tool bar.
                EXPECT_EQ(p.pos(), dialog.ToolBar->mapToGlobal(QPoint(0, dialog.ToolBar->height())));
                p.TrackBar->setValue(c.value);
                // Font size +3 puts <+3> before a selection and the opposite <-3> after it, but
                // only <+3> at a bare caret. A step of 0, or Cancel, inserts nothing. Wait only
                // ever inserts before.
                QTest::mouseClick(c.answer == Step ? p.btnOK : p.btnCancel, Qt::LeftButton);
            });
        }
        // Buttons are looked up by object name, so renaming one breaks this test.
        Click(dialog.findChild<QToolButton*>(QString::fromLatin1(c.button)));
        EXPECT_EQ(asked, popup);
        EXPECT_EQ(dialog.memMessage->toPlainText().toStdString(), c.result);
        // Only the colour cases send a request to the dialogs double; the track-bar pop-up is a
        // real window and adds no box.
        EXPECT_EQ(f.services.dialogs.boxes.size(), c.answer == Colour || c.answer == ColourCancel ? 1u : 0u);
    }
}

TEST(MessageTags, TagsGoAroundASelectionOverSeveralLines) {
    Fixture f;
    TfrmCmdStringCtrl dialog(nullptr);
    dialog.ZorbelCtrl = &f.ctrl;
    dialog.LoadCommand(Command(core::ctStringCtrl, {"StringCtrl.Text=ab#cd"}));
    dialog.show();
    // In "ab\ncd", positions 1 to 4 cover "b\nc", so the tags straddle the line break.
    Select(dialog.memMessage, dialog.memMessage->toPlainText(), 1, 4);
    Click(dialog.tbFontBold);
    EXPECT_EQ(dialog.memMessage->toPlainText().toStdString(), "a<B>b\nc<N>d");
    dialog.MemoToText();
    // The line break inside the tags is stored as #.
    EXPECT_EQ(dialog.Text, "a<B>b#c<N>d");
}

TEST(MessageTags, ToolButtonsCarryTheirHintsAndTheStringDialogHasNoWaitOrKey) {
    Fixture f;
    TfrmCmdMessageDraw message(nullptr);
    TfrmCmdStringCtrl string(nullptr);
    const std::vector<std::pair<const char*, const char*>> hints = {
        {"tbCut", "切り取り"},
        {"tbCopy", "コピー"},
        {"tbInsertVariable_Value", "数値変数の挿入"},
        {"tbInsertVariable_String", "文字列変数の挿入"},
        {"tbFontColor", "文字の色を変更"},
        {"tbFontNormal", "通常"},
        {"tbFontBold", "太字"},
        {"tbFontItalic", "斜体"},
        {"tbFontSize", "サイズ変更"},
    };
    for (const auto& [name, hint] : hints) {
        // Both dialogs are expected to carry these buttons with the same hints and a non-null
        // icon.
        for (QDialog* dialog : {static_cast<QDialog*>(&message), static_cast<QDialog*>(&string)}) {
            auto* button = dialog->findChild<QToolButton*>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr) << name;
            EXPECT_EQ(button->toolTip().toStdString(), hint);
            EXPECT_FALSE(button->icon().isNull());
        }
    }
    EXPECT_EQ(message.tbPaste->toolTip().toStdString(), "貼り付け");
    // The two dialogs spell this hint differently, and the test pins both spellings.
    EXPECT_EQ(string.tbPaste->toolTip().toStdString(), "貼りつけ");
    EXPECT_EQ(message.tbWait->toolTip().toStdString(), "一定時間停止");
    EXPECT_EQ(message.tbKey->toolTip().toStdString(), "キーを押すまで停止");
    // The string dialog has no wait or key button and no PopupMenu, so its editor keeps the
    // default context menu.
    EXPECT_EQ(string.tbWait, nullptr);
    EXPECT_EQ(string.tbKey, nullptr);
    EXPECT_EQ(string.findChild<QMenu*>(QStringLiteral("PopupMenu")), nullptr);
    EXPECT_EQ(string.memMessage->contextMenuPolicy(), Qt::DefaultContextMenu);
    EXPECT_EQ(message.windowTitle().toStdString(), "メッセージの表示");
    EXPECT_EQ(string.windowTitle().toStdString(), "文字列変数の制御");
}

// ---------------------------------------------------------------- variables, clipboard, menu

TEST(MessageTags, VariablesComeFromTheChooserBetweenTheirSigns) {
    Fixture f;
    TfrmCmdMessageDraw dialog(nullptr);
    dialog.ZorbelCtrl = &f.ctrl;
    dialog.LoadCommand(Command(core::ctMessageDraw, {}));
    dialog.show();
    struct Case {
        std::function<void()> open;
        std::vector<std::string> listed;
        const char* pick;  // nullptr: Cancel
        const char* result;
    };
    // The same two choosers can be opened from the tool bar or from the menu actions; the third
    // case cancels.
    const Case cases[] = {
        {[&] { Click(dialog.tbInsertVariable_Value); }, {"score", "turn"}, "turn", "x%turn%x"},
        {[&] { Click(dialog.tbInsertVariable_String); }, {"name", "place"}, "name", "x$name$x"},
        {[&] { Click(dialog.tbInsertVariable_Value); }, {"score", "turn"}, nullptr, "xabcx"},
        {[&] { dialog.popInsertVariable_Value->trigger(); }, {"score", "turn"}, "score", "x%score%x"},
        {[&] { dialog.popInsertVariable_String->trigger(); }, {"name", "place"}, "place", "x$place$x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        Select(dialog.memMessage, QStringLiteral("xabcx"), 1, 4);
        WhenModal<editor::TfrmFlagSelect>([&](editor::TfrmFlagSelect& chooser) {
            std::vector<std::string> listed;
            QListWidget* list = chooser.lstVariableList;
            // The system variables follow the declared ones.
            for (int i = 0; i < list->count() && i < 2; ++i) listed.push_back(list->item(i)->text().toStdString());
            EXPECT_EQ(listed, c.listed);
            EXPECT_GT(list->count(), 2);
            if (c.pick == nullptr) {
                QTest::mouseClick(chooser.btnCancel, Qt::LeftButton);
                return;
            }
            // value(0) yields nullptr when there is no exact match, which the next assertion
            // catches.
            QListWidgetItem* item = list->findItems(QString::fromUtf8(c.pick), Qt::MatchExactly).value(0);
            ASSERT_NE(item, nullptr);
            // A click at the centre of the row selects it before OK.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
            QTest::mouseClick(chooser.btnOK, Qt::LeftButton);
        });
        // WhenModal is set up first; the chooser opens inside open() and the check runs in its
        // modal loop.
        c.open();
        // The chosen name replaces the selection between its signs, % for numeric and $ for
        // string, e.g. "x%turn%x"; Cancel leaves "xabcx" as it was.
        EXPECT_EQ(dialog.memMessage->toPlainText().toStdString(), c.result);
    }
}

TEST(MessageTags, CutCopyAndPasteWorkThroughTheClipboardAndKeepTheEditorFocused) {
    Fixture f;
    for (const bool message : {true, false}) {
        SCOPED_TRACE(message);
        std::unique_ptr<TTextCommandDialog> dialog;
        if (message)
            dialog = std::make_unique<TfrmCmdMessageDraw>(nullptr);
        else
            dialog = std::make_unique<TfrmCmdStringCtrl>(nullptr);
        dialog->ZorbelCtrl = &f.ctrl;
        dialog->show();
        QClipboard* clipboard = QApplication::clipboard();
        Select(dialog->memMessage, QStringLiteral("xabcx"), 1, 4);
        // Focus is moved to OK before each button so the test can see the handler hand focus back
        // to the editor.
        dialog->btnOK->setFocus();
        Click(dialog->tbCopy);
        EXPECT_EQ(clipboard->text().toStdString(), "abc");
        // After Copy the selection is cleared and the caret stays at its end.
        EXPECT_FALSE(dialog->memMessage->textCursor().hasSelection());  // the mark is gone
        EXPECT_EQ(dialog->focusWidget(), dialog->memMessage);
        Select(dialog->memMessage, QStringLiteral("x12x"), 1, 3);
        dialog->btnOK->setFocus();
        Click(dialog->tbCut);
        EXPECT_EQ(dialog->memMessage->toPlainText().toStdString(), "xx");
        EXPECT_EQ(clipboard->text().toStdString(), "12");
        EXPECT_EQ(dialog->focusWidget(), dialog->memMessage);
        dialog->btnOK->setFocus();
        Click(dialog->tbPaste);
        // Paste goes in at the caret left by Cut, position 1, turning "xx" into "x12x".
        EXPECT_EQ(dialog->memMessage->toPlainText().toStdString(), "x12x");
        EXPECT_EQ(dialog->focusWidget(), dialog->memMessage);
    }
}

TEST(MessageTags, TheMessageEditorsMenuOffersTheClipboardAndVariablesWithShortcuts) {
    Fixture f;
    TfrmCmdMessageDraw dialog(nullptr);
    dialog.ZorbelCtrl = &f.ctrl;
    dialog.show();
    std::vector<std::pair<std::string, std::string>> items;
    // Separators are written as "-"; only the clipboard items carry shortcuts.
    for (QAction* action : dialog.PopupMenu->actions())
        items.emplace_back(action->isSeparator() ? "-" : action->text().toStdString(),
                           action->shortcut().toString(QKeySequence::PortableText).toStdString());
    EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{{"切り取り(&T)", "Ctrl+X"},
                                                                       {"コピー(&C)", "Ctrl+C"},
                                                                       {"貼り付け(&P)", "Ctrl+V"},
                                                                       {"-", ""},
                                                                       {"数値変数の挿入(&V)", ""},
                                                                       {"文字列変数の挿入(&S)", ""}}));
    // A right click in the editor opens it there.
    const QPoint at(20, 10);
    // The event carries both the viewport-local and the global point, as a real right click would,
    // and the menu is expected to open at that global point.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, dialog.memMessage->viewport()->mapToGlobal(at));
    QApplication::sendEvent(dialog.memMessage->viewport(), &menuEvent);
    EXPECT_TRUE(dialog.PopupMenu->isVisible());
    EXPECT_EQ(dialog.PopupMenu->pos(), dialog.memMessage->viewport()->mapToGlobal(at));
    dialog.PopupMenu->hide();
    // Ctrl+C in the editor copies the way the menu does: the selection mark goes.
    Select(dialog.memMessage, QStringLiteral("xabcx"), 1, 4);
    dialog.memMessage->setFocus();
    // Ctrl+C in the editor follows the menu's copy, so the selection mark goes away as well.
    QTest::keyClick(dialog.memMessage, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "abc");
    EXPECT_FALSE(dialog.memMessage->textCursor().hasSelection());
    // The copy left the caret at 4, where the selection ended, so pasting inserts "abc" there:
    // "xabc" + "abc" + "x" = "xabcabcx".
    QTest::keyClick(dialog.memMessage, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dialog.memMessage->toPlainText().toStdString(), "xabcabcx");
    Select(dialog.memMessage, QStringLiteral("xabcx"), 0, 1);
    // Positions 0 to 1 select the first x, which Ctrl+X removes and puts on the clipboard.
    QTest::keyClick(dialog.memMessage, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(dialog.memMessage->toPlainText().toStdString(), "abcx");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "x");
    // The menu's clipboard items run the same handlers.
    Select(dialog.memMessage, QStringLiteral("xabcx"), 1, 2);
    // trigger() runs the action's handler directly, with no menu shown.
    dialog.popCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "a");
    EXPECT_FALSE(dialog.memMessage->textCursor().hasSelection());
}

// ---------------------------------------------------------------- @MessageDraw's keys

TEST(MessageDraw, LoadsAndWritesItsKeys) {
    struct Case {
        const char* name;
        std::vector<std::string> in;
        const char* layer;  // selected, "" for none
        bool effectNone;
        bool move;
        std::vector<std::string> out;
    };
    const Case cases[] = {
        {"new", {}, "テキストレイヤー", false, false,
         {"MessageDraw.Text=", "MessageDraw.Layer=テキストレイヤー", "MessageDraw.Effect=Auto", "MessageDraw.Layer.Move=0",
          "MessageDraw.Area.Left=0", "MessageDraw.Area.Top=0", "MessageDraw.Area.Width=0", "MessageDraw.Area.Height=0"}},
        {"full",
         {"keep=1", "MessageDraw.Area.Top=20", "MessageDraw.Text=こんにちは", "MessageDraw.Layer=立ち絵",
          "MessageDraw.Effect=None", "MessageDraw.Layer.Move=1", "MessageDraw.Area.Left=10", "MessageDraw.Area.Width=300",
          "MessageDraw.Area.Height=x"},
         "立ち絵", true, true,
         {"keep=1", "MessageDraw.Area.Top=20", "MessageDraw.Text=こんにちは", "MessageDraw.Layer=立ち絵",
          "MessageDraw.Effect=None", "MessageDraw.Layer.Move=1", "MessageDraw.Area.Left=10", "MessageDraw.Area.Width=300",
          "MessageDraw.Area.Height=0"}},
        {"missing layer, converter's effect",
         {"MessageDraw.Layer=消えたレイヤー", "MessageDraw.Effect=Slow", "MessageDraw.Text=a##b"}, "", false, false,
         {"MessageDraw.Layer=", "MessageDraw.Effect=Auto", "MessageDraw.Text=a##b", "MessageDraw.Layer.Move=0",
          "MessageDraw.Area.Left=0", "MessageDraw.Area.Top=0", "MessageDraw.Area.Width=0", "MessageDraw.Area.Height=0"}},
        {"lower-case effect word", {"MessageDraw.Effect=none", "MessageDraw.Layer=背景レイヤー"}, "背景レイヤー", false,
         false,
         {"MessageDraw.Effect=Auto", "MessageDraw.Layer=背景レイヤー", "MessageDraw.Text=", "MessageDraw.Layer.Move=0",
          "MessageDraw.Area.Left=0", "MessageDraw.Area.Top=0", "MessageDraw.Area.Width=0", "MessageDraw.Area.Height=0"}},
    };
    Fixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmCmdMessageDraw dialog(nullptr);
        dialog.ZorbelCtrl = &f.ctrl;
        core::TZorbelCommand command = Command(core::ctMessageDraw, c.in);
        dialog.LoadCommand(command);
        std::vector<std::string> layers;
        for (int i = 0; i < dialog.cmbSelectLayer->count(); ++i)
            layers.push_back(dialog.cmbSelectLayer->itemText(i).toStdString());
        // The layer combo lists every layer of the document in all cases, whatever the command
        // names.
        EXPECT_EQ(layers, (std::vector<std::string>{"テキストレイヤー", "立ち絵", "背景レイヤー"}));
        // The combo is not editable, so a layer name that the document lacks cannot be shown; it
        // selects nothing and is written back empty.
        EXPECT_FALSE(dialog.cmbSelectLayer->isEditable());
        EXPECT_EQ(dialog.cmbSelectLayer->currentText().toStdString(), c.layer);
        EXPECT_EQ(dialog.rbEffectNone->isChecked(), c.effectNone);
        EXPECT_EQ(dialog.rbEffectChar->isChecked(), !c.effectNone);
        EXPECT_EQ(dialog.chkSetPosition->isChecked(), c.move);
        EXPECT_EQ(dialog.btnPosition->isEnabled(), c.move);
        // Keys already present keep their place and unknown keys such as keep=1 survive; missing
        // keys are appended in the order Text, Layer, Effect, Layer.Move, then Area Left, Top,
        // Width, Height. A non-numeric Height ("x") is written back as 0, and Effect is None only
        // for exactly "None"; "Slow" and "none" become Auto.
        dialog.SaveCommand(command);
        EXPECT_EQ(LinesOf(command), c.out);
    }
}

TEST(MessageDraw, ThePositionButtonFollowsTheCheckBox) {
    Fixture f;
    TfrmCmdMessageDraw dialog(nullptr);
    dialog.ZorbelCtrl = &f.ctrl;
    dialog.LoadCommand(Command(core::ctMessageDraw, {}));
    dialog.show();
    EXPECT_FALSE(dialog.btnPosition->isEnabled());
    Click(dialog.chkSetPosition);
    EXPECT_TRUE(dialog.btnPosition->isEnabled());
    // Changing the layer does not touch the button; only the check box does.
    dialog.cmbSelectLayer->setCurrentIndex(1);
    EXPECT_TRUE(dialog.btnPosition->isEnabled());
    Click(dialog.chkSetPosition);
    EXPECT_FALSE(dialog.btnPosition->isEnabled());
}

TEST(MessageDraw, ThePickerGetsTheTextAndItsAreaComesBackHoweverItWasClosed) {
    Fixture f;
    // The area must come back whether the picker is closed by its close box or accepted.
    for (const bool closeBox : {true, false}) {
        SCOPED_TRACE(closeBox);
        TfrmCmdMessageDraw dialog(nullptr);
        dialog.ZorbelCtrl = &f.ctrl;
        core::TZorbelCommand command = Command(
            core::ctMessageDraw, {"MessageDraw.Text=A##B", "MessageDraw.Layer.Move=1", "MessageDraw.Area.Left=100",
                                  "MessageDraw.Area.Top=30", "MessageDraw.Area.Width=0", "MessageDraw.Area.Height=7"});
        dialog.LoadCommand(command);
        dialog.show();
        // An edit first: the picker shows the text as it will be stored.
        dialog.memMessage->moveCursor(QTextCursor::End);
        QTest::keyClick(dialog.memMessage, Qt::Key_C);
        // The picker is one shared instance; ViewDrag, AutoSize and WindowIndex are set to
        // non-zero values first so the checks below prove the dialog resets them to 0 before
        // opening it.
        editor::TfrmScreenSet& picker = *editor::frmScreenSet;
        picker.ViewDrag = 1;
        picker.AutoSize = 1;
        picker.WindowIndex = 3;
        WhenModal<editor::TfrmScreenSet>([&](editor::TfrmScreenSet& p) {
            EXPECT_EQ(p.ZorbelCtrl, &f.ctrl);
            EXPECT_EQ(p.PictureMode, 2);
            // The typed c joins the last line: "A\n\nBc" becomes "A# #Bc", with the empty line
            // stored as a space.
            EXPECT_EQ(p.Message, "A# #Bc");
            EXPECT_EQ(p.AutoSize, 0);
            EXPECT_EQ(p.WindowIndex, 0);
            EXPECT_EQ(p.ViewDrag, 0);
            // A text area without a width opens over the rest of the screen.
            EXPECT_EQ(p.AreaLeft, 100);
            EXPECT_EQ(p.AreaTop, 30);
            // 100 + 540 = 640 and 30 + 450 = 480; with a width of 0 the height of 7 is replaced as
            // well, so the area reaches the right and bottom edges.
            EXPECT_EQ(p.AreaWidth, 540);
            EXPECT_EQ(p.AreaHeight, 450);
            // As a drag would leave it.
            p.AreaLeft = 40;
            p.AreaTop = 50;
            p.AreaWidth = 200;
            p.AreaHeight = 120;
            if (closeBox)
                p.close();
            else
                p.accept();
        });
        Click(dialog.btnPosition);
        EXPECT_EQ(dialog.Text, "A# #Bc");
        EXPECT_EQ(dialog.AreaLeft, 40);
        EXPECT_EQ(dialog.AreaTop, 50);
        EXPECT_EQ(dialog.AreaWidth, 200);
        EXPECT_EQ(dialog.AreaHeight, 120);
        dialog.SaveCommand(command);
        // Keys already present are updated in place, and Layer and Effect, which were missing, are
        // appended after them.
        EXPECT_EQ(LinesOf(command),
                  (std::vector<std::string>{"MessageDraw.Text=A# #Bc", "MessageDraw.Layer.Move=1", "MessageDraw.Area.Left=40",
                                            "MessageDraw.Area.Top=50", "MessageDraw.Area.Width=200",
                                            "MessageDraw.Area.Height=120", "MessageDraw.Layer=テキストレイヤー",
                                            "MessageDraw.Effect=Auto"}));
    }
}

// ---------------------------------------------------------------- @StringCtrl's keys

TEST(StringCtrl, LoadsAndWritesItsKeys) {
    struct Case {
        std::vector<std::string> in;
        const char* selected;
        std::vector<std::string> out;
    };
    const Case cases[] = {
        {{}, "", {"StringCtrl.StringVar=", "StringCtrl.Text="}},
        {{"StringCtrl.Text=名前は<B>%score%", "StringCtrl.StringVar=$place$"},
         "$place$",
         {"StringCtrl.Text=名前は<B>%score%", "StringCtrl.StringVar=$place$"}},
        {{"StringCtrl.StringVar=$gone$", "StringCtrl.Text=#"}, "", {"StringCtrl.StringVar=", "StringCtrl.Text=#"}},
        {{"StringCtrl.StringVar=$Name$"}, "", {"StringCtrl.StringVar=", "StringCtrl.Text="}},  // case matters
    };
    // The fixture is shared; each case builds its own dialog and command.
    Fixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out[0]);
        TfrmCmdStringCtrl dialog(nullptr);
        dialog.ZorbelCtrl = &f.ctrl;
        core::TZorbelCommand command = Command(core::ctStringCtrl, c.in);
        dialog.LoadCommand(command);
        std::vector<std::string> names;
        for (int i = 0; i < dialog.cmbStringVar->count(); ++i) names.push_back(dialog.cmbStringVar->itemText(i).toStdString());
        // Only the document's string variables are listed, with their signs, and no system
        // variables.
        EXPECT_EQ(names, (std::vector<std::string>{"$name$", "$place$"}));  // no system variables
        // "$gone$" is not defined and "$Name$" differs in case from $name$, so neither matches:
        // nothing is selected and StringVar is written back empty.
        EXPECT_EQ(dialog.cmbStringVar->currentText().toStdString(), c.selected);
        dialog.SaveCommand(command);
        EXPECT_EQ(LinesOf(command), c.out);
    }
}

// ---------------------------------------------------------------- keys and focus

TEST(MessageKeys, EnterAndEscapeAsEachDialogBindsThem) {
    Fixture f;
    // @StringCtrl: Enter in the editor starts a line, Enter elsewhere is OK, Escape is Cancel.
    {
        // The same dialog is run twice: first it is closed with Enter, then with Escape.
        TfrmCmdStringCtrl dialog(nullptr);
        dialog.ZorbelCtrl = &f.ctrl;
        core::TZorbelCommand command = Command(core::ctStringCtrl, {"StringCtrl.StringVar=$name$"});
        WhenModal<TfrmCmdStringCtrl>([](TfrmCmdStringCtrl& d) {
            d.memMessage->setFocus();
            QTest::keyClicks(d.memMessage, QStringLiteral("a"));
            // Return in the editor starts a new line and the dialog stays open.
            QTest::keyClick(d.memMessage, Qt::Key_Return);
            QTest::keyClicks(d.memMessage, QStringLiteral("b"));
            EXPECT_TRUE(d.isVisible());
            d.cmbStringVar->setFocus();
            // Return with the focus outside the editor works as OK.
            QTest::keyClick(d.cmbStringVar, Qt::Key_Return);
        });
        ASSERT_TRUE(dialog.Execute(command));
        // "a\nb" is stored as "a#b"; the StringVar key keeps its place and Text is appended after
        // it.
        EXPECT_EQ(LinesOf(command), (std::vector<std::string>{"StringCtrl.StringVar=$name$", "StringCtrl.Text=a#b"}));
        WhenModal<TfrmCmdStringCtrl>([](TfrmCmdStringCtrl& d) {
            d.memMessage->setFocus();
            QTest::keyClicks(d.memMessage, QStringLiteral("changed"));
            // Escape cancels even with the focus in the editor, so the typed text is dropped.
            QTest::keyClick(d.memMessage, Qt::Key_Escape);
        });
        EXPECT_FALSE(dialog.Execute(command));
        // The cancelled run leaves the text from the first run untouched.
        EXPECT_EQ(command.ReadString("StringCtrl.Text", ""), "a#b");
    }
    // @MessageDraw: the editor has the focus; neither key presses a button.
    {
        TfrmCmdMessageDraw dialog(nullptr);
        dialog.ZorbelCtrl = &f.ctrl;
        core::TZorbelCommand command = Command(core::ctMessageDraw, {"MessageDraw.Text=x"});
        WhenModal<TfrmCmdMessageDraw>([](TfrmCmdMessageDraw& d) {
            // The editor holds the focus as soon as the dialog opens.
            EXPECT_EQ(d.focusWidget(), d.memMessage);
            d.memMessage->moveCursor(QTextCursor::End);
            // Escape in the editor does nothing and Return starts a line, so "x" becomes "x\ny".
            QTest::keyClick(d.memMessage, Qt::Key_Escape);
            QTest::keyClick(d.memMessage, Qt::Key_Return);
            QTest::keyClicks(d.memMessage, QStringLiteral("y"));
            d.rbEffectNone->setFocus();
            QTest::keyClick(d.rbEffectNone, Qt::Key_Return);
            // Neither key closes the dialog from the radio button either; only the OK click does.
            QTest::keyClick(d.rbEffectNone, Qt::Key_Escape);
            EXPECT_TRUE(d.isVisible());
            QTest::mouseClick(d.btnOK, Qt::LeftButton);
        });
        ASSERT_TRUE(dialog.Execute(command));
        // The line break typed earlier is stored as #.
        EXPECT_EQ(command.ReadString("MessageDraw.Text", ""), "x#y");
    }
}

// ---------------------------------------------------------------- through the dispatcher

TEST(MessageDispatch, BothDialogsRunFromThePalettesDispatcher) {
    Fixture f;
    editor::TCommandPalette palette;
    palette.ZorbelCtrl = &f.ctrl;
    // Both command types are expected to be editable through the palette.
    EXPECT_TRUE(editor::TCommandPalette::CanEdit(core::ctMessageDraw));
    EXPECT_TRUE(editor::TCommandPalette::CanEdit(core::ctStringCtrl));

    core::TZorbelCommand message = Command(core::ctMessageDraw, {"MessageDraw.Text=<B>%score%"});
    WhenModal<TfrmCmdMessageDraw>([&](TfrmCmdMessageDraw& d) {
        // The palette hands its own controller to the dialog it opens.
        EXPECT_EQ(d.ZorbelCtrl, &f.ctrl);
        EXPECT_EQ(d.memMessage->toPlainText().toStdString(), "<B>%score%");
        Click(d.rbEffectNone);
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    // EditCommand returns true when the dialog was closed with OK; it is called here with a null
    // parent.
    ASSERT_TRUE(palette.EditCommand(nullptr, message));
    // Only Effect was changed; the other missing keys are appended with their defaults and the
    // first layer.
    EXPECT_EQ(LinesOf(message),
              (std::vector<std::string>{"MessageDraw.Text=<B>%score%", "MessageDraw.Layer=テキストレイヤー",
                                        "MessageDraw.Effect=None", "MessageDraw.Layer.Move=0", "MessageDraw.Area.Left=0",
                                        "MessageDraw.Area.Top=0", "MessageDraw.Area.Width=0",
                                        "MessageDraw.Area.Height=0"}));

    core::TZorbelCommand string = Command(core::ctStringCtrl, {"StringCtrl.Text=old"});
    WhenModal<TfrmCmdStringCtrl>([](TfrmCmdStringCtrl& d) {
        // selectAll and typing replace the text in the editor, but Cancel discards the change.
        d.memMessage->selectAll();
        QTest::keyClicks(d.memMessage, QStringLiteral("new"));
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    // After Cancel, EditCommand returns false and the command keeps its old single line.
    EXPECT_FALSE(palette.EditCommand(nullptr, string));
    EXPECT_EQ(LinesOf(string), std::vector<std::string>{"StringCtrl.Text=old"});
}

TEST(MessageDispatch, HelpShowsEachDialogsPage) {
    Fixture f;
    const std::filesystem::path help = std::filesystem::path(f.dir.path()) / "help";
    std::filesystem::create_directories(help);
    // Both help pages exist on disk under the fixture's temp dir, each one byte long.
    for (const char* page : {"help_cmdmessage.htm", "help_cmdstringctrl.htm"}) testutil::WriteFileBytes((help / page).native(), "x");
    f.ctrl.Help->HelpPath = help;
    TfrmCmdMessageDraw message(nullptr);
    TfrmCmdStringCtrl string(nullptr);
    for (TTextCommandDialog* dialog : {static_cast<TTextCommandDialog*>(&message), static_cast<TTextCommandDialog*>(&string)}) {
        dialog->ZorbelCtrl = &f.ctrl;
        dialog->show();
        // Clicked in order, message dialog first, so the URLs below are checked in the same order.
        Click(dialog->btnHelp);
    }
    // The process double records one URL per Help click.
    ASSERT_EQ(f.services.processes.urls.size(), 2u);
    EXPECT_TRUE(f.services.processes.urls[0].endsWith(QStringLiteral("/help/help_cmdmessage.htm")));
    EXPECT_TRUE(f.services.processes.urls[1].endsWith(QStringLiteral("/help/help_cmdstringctrl.htm")));
}
