// links: zeditor Qt6::Test
// Every command dialog, settings dialog and helper form as an author sees it: each text it
// shows is drawn in real glyphs with the widget's own font, no label, button or title is cut
// off, no two controls lie on each other, every control stays inside what holds it, and the
// window fits a 1024 x 768 screen. Every tab and stacked page is looked at in turn.
// ZORBEL_SCREENSHOT_DIR=... (QT_QPA_PLATFORM=xcb under xvfb-run) keeps a picture of each.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/cmd_obj.h"
#include "editor/Cmd_call.h"
#include "editor/Cmd_dyna.h"
#include "editor/Cmd_dync.h"
#include "editor/Cmd_grf.h"
#include "editor/Cmd_if.h"
#include "editor/Cmd_lay.h"
#include "editor/Cmd_mes.h"
#include "editor/Cmd_move.h"
#include "editor/Cmd_mus.h"
#include "editor/Cmd_save.h"
#include "editor/Cmd_sel.h"
#include "editor/Cmd_sou.h"
#include "editor/Cmd_strc.h"
#include "editor/Cmd_stri.h"
#include "editor/Cmd_valc.h"
#include "editor/Cmd_wait.h"
#include "editor/Dlg_book.h"
#include "editor/Dlg_cfg.h"
#include "editor/Dlg_lay.h"
#include "editor/Dlg_sys.h"
#include "editor/Dlg_var.h"
#include "editor/Flag_sel.h"
#include "editor/Frmfont.h"
#include "editor/Frmvalue.h"
#include "editor/Oqy3main.h"
#include "editor/Oqy_ctrl.h"
#include "editor/Scrn_set.h"
#include "editor/dlg_ver.h"
#include "editor_testing.h"
#include "platform/cp932.h"
#include "testutil.h"

namespace fs = std::filesystem;
using namespace editor;
using testutil::sj;

namespace {

// UTF-8 form of a Qt string, used for trace and failure messages.
std::string Utf8(const QString& text) { return text.toStdString(); }

// The text as drawn: accelerator marks gone, "&&" one ampersand.
QString Shown(QString text) {
    // "&&" is parked as \x01 first so the next step, which drops every single accelerator mark,
    // cannot eat it. For example, "&Save && Quit" becomes "Save \x01 Quit", then "Save & Quit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Parts of Qt's own widgets (a combo box's edit, a scroll bar, a tab bar's arrows) are not
// controls the dialog placed.
bool IsInternal(const QWidget* widget, const QWidget* window) {
    // Qt names the helper widgets it creates with a "qt_" prefix.
    if (widget->objectName().startsWith(QStringLiteral("qt_"))) return true;
    if (qobject_cast<const QScrollBar*>(widget)) return true;
    // Walks up from the widget's parent and stops at the window, so only ancestors inside the
    // dialog are looked at.
    for (const QWidget* p = widget->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const QTabBar*>(p) || qobject_cast<const QAbstractItemView*>(p) ||
            qobject_cast<const QPlainTextEdit*>(p) || qobject_cast<const QScrollBar*>(p))
            return true;
        // A QScrollArea's contents are the dialog's own controls. Other scroll areas, such as list
        // and text views, own viewports and children that the dialog never placed.
        if (qobject_cast<const QAbstractScrollArea*>(p) && !qobject_cast<const QScrollArea*>(p)) return true;
    }
    return false;
}

// What an author reads or types into; containers only where they draw something themselves.
bool IsControl(const QWidget* widget) {
    // A QScrollArea counts only through what it holds, while list views and text editors count
    // themselves, matching the exception in IsInternal.
    return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QSlider*>(widget) ||
           qobject_cast<const QGroupBox*>(widget) || qobject_cast<const QTabWidget*>(widget) ||
           qobject_cast<const QTabBar*>(widget) ||
           (qobject_cast<const QAbstractScrollArea*>(widget) && !qobject_cast<const QScrollArea*>(widget));
}

// Class, object name and any visible text, so a failure message shows which control is meant.
std::string NameOf(const QWidget* widget) {
    std::string name = widget->metaObject()->className();
    name += " " + Utf8(widget->objectName());
    if (auto* label = qobject_cast<const QLabel*>(widget)) name += " \"" + Utf8(label->text()) + "\"";
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) name += " \"" + Utf8(button->text()) + "\"";
    if (auto* box = qobject_cast<const QGroupBox*>(widget)) name += " \"" + Utf8(box->title()) + "\"";
    return name;
}

// Glyphs the font's ligatures save: "ff", "fi", "fl" become one glyph, "ffi" and "ffl" one for
// three (paths in temporary folders hold such letters by chance).
qsizetype LigatureSaving(QString text) {
    // Each three-letter ligature saves two glyphs, then is replaced by "#" so its "ff", "fi" or
    // "fl" is not counted a second time. For example, "office" saves 2 for "ffi" and nothing more.
    qsizetype saved = 0;
    for (const char* three : {"ffi", "ffl"}) {
        saved += 2 * text.count(QLatin1String(three));
        text.replace(QLatin1String(three), QStringLiteral("#"));
    }
    for (const char* two : {"ff", "fi", "fl"}) saved += text.count(QLatin1String(two));
    return saved;
}

// Lays the shown text out as one line in the given font and walks every glyph run, including runs
// in fallback fonts. Glyph index 0 is a font's missing-glyph slot.
void ExpectRealGlyphs(const QString& text, const QFont& font, const std::string& where) {
    const QString shown = Shown(text);
    // Empty or blank text has nothing to draw and is skipped.
    if (shown.trimmed().isEmpty()) return;
    SCOPED_TRACE(where + ": " + Utf8(shown));
    QTextLayout layout(shown, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    qsizetype glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns())
        for (const quint32 index : run.glyphIndexes()) {
            EXPECT_NE(index, 0u) << "a missing glyph in " << Utf8(run.rawFont().familyName());
            ++glyphs;
        }
    // Too few glyphs means characters were dropped. Spaces, newlines and ligatures may
    // legitimately give fewer glyphs than characters; for "fi a", that is 4 − 1 space − 1 ligature
    // = 2 at least.
    EXPECT_GE(glyphs, shown.size() - shown.count(QLatin1Char(' ')) - shown.count(QLatin1Char('\n')) -
                          LigatureSaving(shown));
}

// Every text of the window, shown or on a page not shown now.
void CheckGlyphs(QWidget& window, const std::string& name) {
    // The caption is checked in the window's font, since the title bar has no widget of its own
    // here.
    ExpectRealGlyphs(window.windowTitle(), window.font(), name + " caption");
    // findChildren reaches widgets on hidden tabs and pages too, so their texts are checked
    // without switching to them.
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (IsInternal(w, &window)) continue;
        const std::string where = name + " " + Utf8(w->objectName());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // Rich text is reduced to its plain words before layout, and each line is checked on
            // its own.
            const QString text = label->textFormat() == Qt::RichText ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
            for (const QString& line : text.split(QLatin1Char('\n'))) ExpectRealGlyphs(line, label->font(), where);
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w)) ExpectRealGlyphs(button->text(), button->font(), where);
        if (auto* box = qobject_cast<QGroupBox*>(w)) ExpectRealGlyphs(box->title(), box->font(), where);
        if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i) ExpectRealGlyphs(tabs->tabText(i), tabs->font(), where);
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i) ExpectRealGlyphs(combo->itemText(i), combo->font(), where);
            // An editable combo may show text that is not one of its items.
            if (combo->isEditable()) ExpectRealGlyphs(combo->currentText(), combo->font(), where);
        }
        if (auto* list = qobject_cast<QListWidget*>(w))
            for (int i = 0; i < list->count(); ++i) ExpectRealGlyphs(list->item(i)->text(), list->font(), where);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) ExpectRealGlyphs(edit->text(), edit->font(), where);
        if (auto* menu = qobject_cast<QMenu*>(w))
            for (QAction* action : menu->actions()) ExpectRealGlyphs(action->text(), menu->font(), where);
    }
}

// The part of the widget the window shows: what a scroll area's view leaves out is not drawn.
QRect InWindow(const QWidget* widget, const QWidget* window) {
    // Starts from the widget's rectangle in window coordinates and cuts it down by each ancestor
    // below the window. A control at y 300, 40 high, inside a view 320 high keeps only 300 to 320.
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* p = widget->parentWidget(); p != nullptr && p != window; p = p->parentWidget())
        shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return shown;
}

// True only for a strict ancestor; a widget is not its own ancestor.
bool IsAncestor(const QWidget* ancestor, const QWidget* widget) {
    for (const QWidget* p = widget->parentWidget(); p != nullptr; p = p->parentWidget())
        if (p == ancestor) return true;
    return false;
}

// The visible controls as they lie now: texts whole, nothing on top of another, nothing out of
// what holds it.
void CheckPlacement(QWidget& window, const std::string& state) {
    // Only what is visible right now is checked, so Inspect calls this again for each page it
    // switches to.
    SCOPED_TRACE(state);
    std::vector<QWidget*> controls;
    for (QWidget* w : window.findChildren<QWidget*>())
        if (w->isVisibleTo(&window) && !IsInternal(w, &window) && IsControl(w)) controls.push_back(w);
    for (QWidget* w : controls) {
        const std::string name = NameOf(w);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!label->text().isEmpty()) {
                // A wrapping label must be tall enough for its text at the width it has; other
                // labels must meet their whole size hint.
                if (label->wordWrap()) {
                    EXPECT_LE(label->heightForWidth(label->width()), label->height()) << name << " is cut off";
                } else {
                    EXPECT_LE(label->sizeHint().width(), label->width()) << name << " is cut off";
                    EXPECT_LE(label->sizeHint().height(), label->height()) << name << " is cut off";
                }
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (!button->text().isEmpty()) {
                // A push button's hint includes the style's least width; its text is what must fit.
                const QFontMetrics metrics(button->font());
                const int text = metrics.horizontalAdvance(Shown(button->text()));
                // Buttons other than push buttons, such as check and radio boxes, use their size
                // hint because it includes the indicator. A push button needs its text width plus
                // 8 pixels.
                const int need = qobject_cast<QPushButton*>(w) ? text + 8 : button->sizeHint().width();
                EXPECT_LE(need, button->width()) << name << " is cut off";
                EXPECT_LE(metrics.height(), button->height()) << name << " is cut off";
            }
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            const QFontMetrics metrics(box->font());
            // Sixteen pixels are left for the frame around the title.
            EXPECT_LE(metrics.horizontalAdvance(Shown(box->title())) + 16, box->width()) << name << " title is cut off";
        }
        // Anything under 8 pixels in either direction is treated as unusable even if its text
        // fits.
        EXPECT_GE(w->width(), 8) << name << " is too small to use";
        EXPECT_GE(w->height(), 8) << name << " is too small to use";
        // Inside what holds it (a scroll area's contents may run past its view).
        const QWidget* parent = w->parentWidget();
        // Parents named "qt_" are skipped because a scroll area's viewport may hold contents
        // larger than itself.
        if (parent != nullptr && parent != &window && !parent->objectName().startsWith(QStringLiteral("qt_"))) {
            EXPECT_TRUE(parent->rect().contains(w->geometry())) << name << " runs out of " << NameOf(parent);
        }
        // Direct children of the window must lie wholly inside it.
        if (parent == &window) {
            EXPECT_TRUE(window.rect().contains(w->geometry())) << name << " runs out of the window";
        }
    }
    // Compares every pair once. Nested widgets and a tab widget's own bar are allowed to overlap;
    // other pairs are compared only where the window actually shows them.
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            if (IsAncestor(a, b) || IsAncestor(b, a)) continue;
            // A tab widget's own bar lies on the widget.
            if (qobject_cast<QTabBar*>(a) && a->parentWidget() == b) continue;
            if (qobject_cast<QTabBar*>(b) && b->parentWidget() == a) continue;
            EXPECT_FALSE(InWindow(a, &window).intersects(InWindow(b, &window)))
                << NameOf(a) << " lies on " << NameOf(b);
        }
}

void Screenshot(QWidget& window, const std::string& file) {
    // Pictures are taken only when the variable names a folder; each file is the state's name plus
    // ".png".
    if (const char* dir = std::getenv("ZORBEL_SCREENSHOT_DIR"))
        window.grab().save(QString::fromStdString(std::string(dir) + "/" + file + ".png"));
}

// The whole look: glyphs once, then the placement on each page of each tab widget and stack.
void Inspect(QWidget& window, const std::string& name) {
    SCOPED_TRACE(name);
    // On an X server the window's size comes back from the server; on a busy machine that may
    // be after the first look, so the layout is settled on the size the window has for good.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen")) {
        // Offscreen platforms expose nothing and are not waited on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window)) << name << " never reached the screen";
    }
    // Pending events run before and after the layout is recomputed, so the checks below see the
    // final geometry rather than the first show.
    QApplication::processEvents();
    if (window.layout() != nullptr) window.layout()->activate();
    QApplication::processEvents();
    CheckGlyphs(window, name);
    // The screen limit is 1024 by 768, checked once on the window's first page.
    EXPECT_LE(window.width(), 1024) << name << " is wider than the screen";
    EXPECT_LE(window.height(), 768) << name << " is taller than the screen";
    CheckPlacement(window, name);
    Screenshot(window, name);
    int shot = 0;
    // Internal stacks are skipped, except a tab widget's own stack, whose pages are the tabs to
    // look at.
    for (QStackedWidget* stack : window.findChildren<QStackedWidget*>()) {
        if (IsInternal(stack, &window) && !stack->objectName().startsWith(QStringLiteral("qt_tabwidget"))) continue;
        const int was = stack->currentIndex();
        for (int page = 0; page < stack->count(); ++page) {
            // The page already showing was checked above.
            if (page == was) continue;
            stack->setCurrentIndex(page);
            QApplication::processEvents();
            const std::string state = name + "-" + std::to_string(++shot);
            CheckPlacement(window, state + " (" + Utf8(stack->objectName()) + " page " + std::to_string(page) + ")");
            Screenshot(window, state);
        }
        // The original page is restored so later stacks and the closing of the dialog start from
        // where they were.
        stack->setCurrentIndex(was);
    }
}

// Runs the modal dialog started by run, looks at it, and closes it.
void InspectModal(const std::string& name, const std::function<void()>& run) {
    // The timer fires once run's modal loop has started, so the active modal widget is the dialog
    // it opened. Rejecting it lets run return.
    QTimer::singleShot(0, [name] {
        QWidget* shown = QApplication::activeModalWidget();
        if (shown == nullptr) {
            // Without a modal widget there is nothing to close; run would then have to return by
            // itself.
            ADD_FAILURE() << name << " is not shown";
            return;
        }
        Inspect(*shown, name);
        if (auto* dialog = qobject_cast<QDialog*>(shown)) dialog->reject();
    });
    // Blocks until the timer's reject ends the dialog.
    run();
}

// A saved work with two books, variables and layers, open in the main window.
struct Work {
    // Declared first so its services exist before the form is built and are torn down after it.
    edtest::Services services;
    testutil::TempDir dir;
    fs::path document;
    std::unique_ptr<TfrmMain> form;
    TZorbelCtrl* ctrl = nullptr;

    // The document gives the dialogs something to list: two books, three pages, value and string
    // variables, and layers.
    Work() : document(dir / "work.zf3") {
        edtest::WriteDocument(
            document,
            {edtest::kHeader0, edtest::kHeader1, "<Head=\"Zorbel\">", "FileType=QY3", "CommandVersion=19",
             "Title=星の物語", "<Head End>", "<Head=\"ValueFlag\">", "体力=0", "所持金=0", "<Head End>",
             "<Head=\"StringFlag\">", "名前=", "<Head End>", "<Head=\"LayerList\">", "LayerCount=3",
             "Layer.1.LayerName=背景", "Layer.1.FileName=", "Layer.1.Attr=0", "Layer.1.Left=0", "Layer.1.Top=0",
             "Layer.2.LayerName=人物", "Layer.2.FileName=", "Layer.2.Attr=0", "Layer.2.Left=0", "Layer.2.Top=0",
             "<Head End>", "<Book=\"スタートブック\">", "<Page=\"スタートページ\">", "<Page End>",
             "<Page=\"森の入口\">", "<Page End>", "<Book End>", "<Book=\"第二章\">", "<Page=\"城\">", "<Page End>",
             "<Book End>"});
        form = std::make_unique<TfrmMain>(document, dir / "program");
        // The pointer belongs to the form and stays valid only while form lives.
        ctrl = form->ZorbelCtrl.get();
    }
};

// The glyph checks depend on this font; each test skips when it is absent.
bool HaveFont() { return QFontDatabase::families().contains(QStringLiteral("IPAGothic")); }

template <class D>
void InspectCommand(Work& work, int32_t type, const std::string& name, const std::vector<std::string>& params = {}) {
    // Each dialog gets the work's form as parent and its controller. Params are converted with sj
    // before they are added to the command.
    auto dialog = std::make_unique<D>(work.form.get());
    dialog->ZorbelCtrl = work.ctrl;
    core::TZorbelCommand command;
    command.Type = type;
    for (const std::string& line : params) command.Params.Add(sj(line));
    // Captures by reference, which holds because Execute has returned before InspectCommand does.
    InspectModal(name, [&] { dialog->Execute(command); });
}

}  // namespace

TEST(DialogLook, CommandDialogs) {
    if (!HaveFont()) GTEST_SKIP() << "IPAGothic is not installed";
    Work work;
    InspectCommand<TfrmCmdIf>(work, core::ctIf, "TfrmCmdIf");
    InspectCommand<TfrmCmdMessageDraw>(work, core::ctMessageDraw, "TfrmCmdMessageDraw");
    InspectCommand<TfrmCmdGraphicDraw>(work, core::ctGraphicDraw, "TfrmCmdGraphicDraw");
    InspectCommand<TfrmCmdMusic>(work, core::ctMusic, "TfrmCmdMusic");
    InspectCommand<TfrmCmdSound>(work, core::ctSound, "TfrmCmdSound");
    InspectCommand<TfrmCmdValueCtrl>(work, core::ctValueCtrl, "TfrmCmdValueCtrl");
    InspectCommand<TfrmCmdStringCtrl>(work, core::ctStringCtrl, "TfrmCmdStringCtrl");
    InspectCommand<TfrmCmdLayerCtrl>(work, core::ctLayerCtrl, "TfrmCmdLayerCtrl");
    InspectCommand<TfrmCmdWait>(work, core::ctWait, "TfrmCmdWait");
    InspectCommand<TfrmCmdSelect>(work, core::ctSelect, "TfrmCmdSelect");
    InspectCommand<TfrmCmdMove>(work, core::ctMove, "TfrmCmdMove");
    InspectCommand<TfrmCmdCall>(work, core::ctCall, "TfrmCmdCall");
    InspectCommand<TfrmCmdDynamicLayer>(work, core::ctDynamicLayer, "TfrmCmdDynamicLayer");
    InspectCommand<TfrmCmdDynamicLayerClear>(work, core::ctDynamicLayerClear, "TfrmCmdDynamicLayerClear");
    InspectCommand<TfrmCmdStringInput>(work, core::ctStringInput, "TfrmCmdStringInput");
    InspectCommand<TfrmCmdSaveCtrl>(work, core::ctSaveCtrl, "TfrmCmdSaveCtrl");
}

TEST(DialogLook, SettingsDialogs) {
    if (!HaveFont()) GTEST_SKIP() << "IPAGothic is not installed";
    Work work;
    {
        TfrmSystemSet dialog(work.form.get());
        dialog.ZorbelCtrl = work.ctrl;
        InspectModal("TfrmSystemSet", [&] { dialog.Execute(); });
    }
    {
        TfrmConfig dialog(work.form.get());
        dialog.ZorbelCtrl = work.ctrl;
        InspectModal("TfrmConfig", [&] { dialog.Execute(); });
    }
    {
        TfrmVersion dialog(work.form.get());
        InspectModal("TfrmVersion", [&] { dialog.exec(); });
    }
    {
        TfrmVariableSet dialog(work.form.get());
        dialog.ZorbelCtrl = work.ctrl;
        InspectModal("TfrmVariableSet", [&] { dialog.Execute(); });
    }
    {
        // The layer dialog takes the layer and help controllers directly rather than the whole
        // controller.
        TfrmLayerSet dialog(work.form.get());
        dialog.LayerCtrl = work.ctrl->Layers.get();
        dialog.HelpControl = work.ctrl->Help.get();
        InspectModal("TfrmLayerSet", [&] { dialog.Execute(); });
    }
}

TEST(DialogLook, HelperForms) {
    if (!HaveFont()) GTEST_SKIP() << "IPAGothic is not installed";
    Work work;
    {
        const fs::path source = work.dir / "other.zf3";
        edtest::WriteDocument(source, edtest::Document({"FileType=QY3", "CommandVersion=19"}));
        TfrmImportBook dialog(work.form.get());
        dialog.ZorbelCtrl = work.ctrl;
        InspectModal("TfrmImportBook", [&] { dialog.Execute(source); });
    }
    {
        TfrmFlagSelect dialog(work.form.get());
        dialog.VariableCtrl = work.ctrl->Variables.get();
        InspectModal("TfrmFlagSelect", [&] { dialog.SelectValueVariable(); });
    }
    // Both modes are looked at, each in a fresh dialog.
    for (const int mode : {1, 2}) {
        TfrmFontSetting dialog(work.form.get());
        dialog.Mode = mode;
        InspectModal("TfrmFontSetting-mode" + std::to_string(mode), [&] { dialog.Execute(100, 100); });
    }
    {
        // The value editor is a shared form shown with Popup rather than a modal run, so it is
        // inspected directly and then hidden.
        ASSERT_NE(frmValueEdit, nullptr);
        // The owner is shown so the field the popup opens for is on screen.
        QWidget owner;
        auto* field = new TValueCombo(&owner);
        owner.show();
        frmValueEdit->ZorbelCtrl = work.ctrl;
        frmValueEdit->Mode = 2;
        frmValueEdit->Popup(field);
        Inspect(*frmValueEdit, "TfrmValueEdit");
        frmValueEdit->hide();
    }
    {
        ASSERT_NE(frmScreenSet, nullptr);
        frmScreenSet->ZorbelCtrl = work.ctrl;
        // The area sizes are set before Execute so the dialog opens on known values.
        frmScreenSet->AreaWidth = 200;
        frmScreenSet->AreaHeight = 100;
        InspectModal("TfrmScreenSet", [&] { frmScreenSet->Execute(); });
    }
}
