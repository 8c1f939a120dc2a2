// links: zbind zunbind Qt6::Test
// The two tool windows: start-up state, one dropped file at a time, the make and extract
// buttons with their log lines, a second press while a run pumps events, the programs'
// start under the offscreen platform, and Japanese labels drawn with a Japanese font.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/doubles.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "testutil.h"
#include "tools/bind/bind_main.h"
#include "tools/unbind/unbind_main.h"

namespace fs = std::filesystem;
using testutil::sj;

using namespace core;

namespace {

std::vector<std::string> LogLines(const tools::TToolForm& form) {
    std::vector<std::string> lines;
    for (const QString& line : form.memLog->toPlainText().split(QLatin1Char('\n'))) lines.push_back(plat::FromQ(line));
    return lines;
}

// Looks up the child QTabWidget named "PageControl" and returns its current page's objectName.
// Nothing is null-checked, so the form must have that child and a current page.
std::string CurrentTab(const QWidget& form) {
    return form.findChild<QTabWidget*>(QStringLiteral("PageControl"))->currentWidget()->objectName().toStdString();
}

// Converts through plat::FromQ. Utf8 below uses QString::toStdString, which always gives UTF-8, so
// host paths with non-ASCII names compare byte for byte against fs::path::native().
std::string Text(const QLineEdit* edit) { return plat::FromQ(edit->text()); }

// Both windows share the drop rules; each has its own path field.
struct DropTarget {
    // The window under test. ExpectDropRules also sends the real drag-and-drop events to it.
    tools::TToolForm* form;
    QLineEdit* path;
    // The radio button that an accepted drop must select.
    QRadioButton* execute;
    // The radio button checked before each drop, so the test can see whether the drop changed the
    // kind.
    QRadioButton* other;
    // Calls the window's own drop handler with host paths directly, with no drag events involved.
    std::function<void(const std::vector<fs::path>&)> drop;
};

std::string Utf8(const QLineEdit* edit) { return edit->text().toStdString(); }

// Before each case, resets the field to "previous", checks `other` and moves to tab index 1. An
// accepted drop must add no log line, put the first path in the field, check `execute` and return
// to "tabSetting". A refused drop must leave its expected line last in the log and leave the field
// and the radio untouched. The tab is not checked for a refused drop.
void ExpectDropRules(const DropTarget& t) {
    struct Case {
        std::vector<fs::path> files;  // host paths
        std::string logged;           // "" when the file is taken
    };
    const Case cases[] = {
        {{}, sj("ファイルがドロップされていません")},
        {{"/a.zf3", "/b.zf3"}, sj("複数ファイルのドロップには対応していません")},
        {{"/作品/第一話.zf3"}, ""},
        {{"/home/josé/📁/Müller.zf3"}, ""},
    };
    for (const Case& c : cases) {
        // The trace is the file count, so the two single-file cases share the trace value 1.
        SCOPED_TRACE(c.files.size());
        t.path->setText(QStringLiteral("previous"));
        t.other->setChecked(true);
        t.form->findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(1);
        const size_t before = LogLines(*t.form).size();
        t.drop(c.files);
        const std::vector<std::string> log = LogLines(*t.form);
        if (c.logged.empty()) {
            EXPECT_EQ(log.size(), before);
            // The field must read back the dropped path's exact bytes, including the Japanese,
            // accented and emoji names.
            EXPECT_EQ(Utf8(t.path), c.files[0].native());
            EXPECT_TRUE(t.execute->isChecked());
            EXPECT_EQ(CurrentTab(*t.form), "tabSetting");
        } else {
            EXPECT_EQ(log.back(), c.logged);
            EXPECT_EQ(Text(t.path), "previous");
            EXPECT_TRUE(t.other->isChecked());
        }
    }
    // A real drop of a local file goes the same way, the host path kept as it is.
    testutil::TempDir dir;
    const std::string native = dir / "第二話 josé 📁.zp3";
    // The file is written to disk so that the file URL below names an existing local file.
    testutil::WriteFileBytes(native, "x");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(native))});
    // The form itself must accept the drag-enter event carrying the URL; the test asserts this
    // before sending the drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(t.form, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(t.form, &drop);
    // The field takes the path from the URL, so the path round-trips through QUrl::fromLocalFile
    // unchanged.
    EXPECT_EQ(Utf8(t.path), native);
}

// Copies the fixture "work1" folder recursively into a temporary directory, so each run writes its
// output beside a private copy. The later tests read work1/work1.zp3 and work1/work1.exe from this
// directory. The stub file starts with "MZ" followed by placeholder text.
struct FixtureWork {
    testutil::TempDir dir;
    std::string document;
    std::string stub;
    FixtureWork() {
        fs::copy(testutil::FixturesDir() + "work1", dir / "work1", fs::copy_options::recursive);
        document = dir / "work1/work1.zf3";
        stub = dir / "mod_zp3.ssx";
        testutil::WriteFileBytes(stub, "MZ stub");
    }
};

}  // namespace

TEST(BindWindow, StartsWithTheArgumentTheSelfRunningKindAndTheBanner) {
    // The constructor's argument is expected to go straight into the source field.
    tools::pack::TfrmMain form("/作品/josé/game.zf3");
    EXPECT_EQ(plat::FromQ(form.windowTitle()), sj("Quillery３　パッケージユーティリティ"));
    EXPECT_EQ(Utf8(form.edtSourceFile), "/作品/josé/game.zf3");
    EXPECT_TRUE(form.rbExecutePackage->isChecked());
    EXPECT_EQ(CurrentTab(form), "tabSetting");
    // The log holds exactly one line, the banner.
    EXPECT_EQ(LogLines(form), std::vector<std::string>{"Zorbel Package Utility Ver.2.0"});
    EXPECT_EQ(form.imgBanner->size(), QSize(420, 130));
}

TEST(UnbindWindow, StartsWithTheArgumentNoKindAndTheBanner) {
    // With an empty argument, none of the three kind radios may be checked.
    tools::unpack::TfrmMain form("");
    EXPECT_EQ(plat::FromQ(form.windowTitle()), sj("Quillery３　パッケージ展開ツール"));
    EXPECT_EQ(Text(form.edtPackageFile), "");
    EXPECT_FALSE(form.rbExecutePackage->isChecked() || form.rbZorbelPackage->isChecked() ||
                 form.rbSystemLibrary->isChecked());
    EXPECT_EQ(LogLines(form), std::vector<std::string>{"Package Extract Tool Ver.2.10"});
}

TEST(ToolWindows, TakeOneDroppedFileAtATime) {
    tools::pack::TfrmMain bindForm("");
    // For the bind window, the "other" kind is rbZorbelPackage.
    ExpectDropRules({&bindForm, bindForm.edtSourceFile, bindForm.rbExecutePackage, bindForm.rbZorbelPackage,
                     [&](const std::vector<fs::path>& f) { bindForm.DropSourceFile(f); }});
    tools::unpack::TfrmMain unbindForm("");
    // For the unbind window, the "other" kind is rbSystemLibrary.
    ExpectDropRules({&unbindForm, unbindForm.edtPackageFile, unbindForm.rbExecutePackage, unbindForm.rbSystemLibrary,
                     [&](const std::vector<fs::path>& f) { unbindForm.DropPackageFile(f); }});
}

TEST(ToolWindows, BrowseSetsThePathAndOnlyTheUtilityResetsTheKind) {
    // The queued answers are used in order: the first by the bind browse, the second by the unbind
    // browse.
    plat::ScriptedDialogs dialogs;
    dialogs.Queue(plat::mrOk, "/picked.zf3");
    dialogs.Queue(plat::mrOk, "/picked.zml");
    tools::pack::TfrmMain bindForm("");
    bindForm.rbZorbelPackage->setChecked(true);
    bindForm.btnSourceFileClick();
    EXPECT_EQ(Text(bindForm.edtSourceFile), "/picked.zf3");
    // Browsing resets the bind window's kind to the self-running package.
    EXPECT_TRUE(bindForm.rbExecutePackage->isChecked());
    tools::unpack::TfrmMain unbindForm("");
    unbindForm.rbSystemLibrary->setChecked(true);
    unbindForm.btnPackageFileClick();
    EXPECT_EQ(Text(unbindForm.edtPackageFile), "/picked.zml");
    // The unbind window keeps whatever kind was checked before.
    EXPECT_TRUE(unbindForm.rbSystemLibrary->isChecked());
}

TEST(ToolWindows, EmptyPathIsAnErrorBoxAndNoLog) {
    plat::ScriptedDialogs dialogs;
    tools::pack::TfrmMain bindForm("");
    bindForm.btnMakePackageClick();
    tools::unpack::TfrmMain unbindForm("");
    unbindForm.btnExtractPackageClick();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].text, sj("作成元となるZorbelファイルを指定してください"));
    EXPECT_EQ(dialogs.boxes[1].text, sj("展開するパッケージファイルを指定してください"));
    for (const auto& box : dialogs.boxes) {
        EXPECT_EQ(box.kind, plat::MsgKind::Error);
        EXPECT_EQ(box.buttons, plat::mbOK);
    }
    // Each log is still only its banner line, so the error box is the only effect.
    EXPECT_EQ(LogLines(bindForm).size(), 1u);
    EXPECT_EQ(LogLines(unbindForm).size(), 1u);
}

TEST(ToolWindows, MakeThenExtractThroughTheWindowsLogsEachStep) {
    plat::ScriptedDialogs dialogs;
    FixtureWork work;
    tools::pack::TfrmMain bindForm(work.document, work.stub);
    // Choosing the Zorbel kind makes the .zp3 that the unbind half opens below.
    bindForm.rbZorbelPackage->setChecked(true);
    bindForm.btnMakePackageClick();
    std::vector<std::string> log = LogLines(bindForm);
    ASSERT_GE(log.size(), 5u);
    // The first four lines are the banner, a blank line, then the run's opening lines.
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
              (std::vector<std::string>{"Zorbel Package Utility Ver.2.0", "", sj("Zorbelパッケージ(.zp3)を作成します"),
                                        sj("Zorbelファイルを解析中...")}));
    EXPECT_EQ(log.back(), sj("終了しました。"));
    // A run switches the window to the log page.
    EXPECT_EQ(CurrentTab(bindForm), "tabLog");

    tools::unpack::TfrmMain unbindForm("");
    unbindForm.btnExtractPackageClick();  // no path yet: only the box
    unbindForm.edtPackageFile->setText(plat::ToQ(work.dir / "work1/work1.zp3"));
    unbindForm.btnExtractPackageClick();
    // With a path but no kind, the press only logs this line.
    EXPECT_EQ(LogLines(unbindForm).back(), sj("展開するファイルの種別を指定してください"));
    unbindForm.rbZorbelPackage->setChecked(true);
    unbindForm.btnExtractPackageClick();
    log = LogLines(unbindForm);
    const std::vector<std::string> head = {"", sj("Zorbelパッケージ(.zp3)を展開します"),
                                           work.dir / "work1/work1/" + sj("フォルダを作成します"),
                                           "FileID(0) : zorbel.zf3"};
    ASSERT_GE(log.size(), 8u);
    // The check starts at index 3, after the banner and the kind-less press's lines.
    EXPECT_EQ(std::vector<std::string>(log.begin() + 3, log.begin() + 7), head);
    EXPECT_EQ(log.back(), sj("完了しました"));
    // The extracted zorbel.zf3 must equal the original document byte for byte, which completes the
    // make-and-extract round trip.
    EXPECT_EQ(testutil::ReadFileBytes(work.dir / "work1/work1/zorbel.zf3"), testutil::ReadFileBytes(work.document));
}

TEST(ToolWindows, ARunsLogReachesTheMemoInBatchesWithTheSameText) {
    // The clock's step at each pump: none (the work outruns the interval, so lines wait for the
    // run's end) or the whole interval (every line finds it passed and shows at once).
    struct Case {
        const char* what;
        uint32_t step;
    };
    const Case cases[] = {{"fast work", 0}, {"slow work", tools::TToolForm::kLogInterval}};
    std::vector<QString> texts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::ScriptedDialogs dialogs;
        // The fake clock starts at 1000, so the first interval is measured from a nonzero time.
        plat::FakeClock clock(1000);
        plat::FakePump pump;
        FixtureWork work;
        tools::pack::TfrmMain form(work.document, work.stub);
        form.rbZorbelPackage->setChecked(true);
        std::vector<int> shown;  // lines in the memo at each pump
        // Each pump first records how many lines the memo shows, then moves the clock. Each entry
        // therefore reflects the time left by the previous pump.
        pump.onPump = [&] {
            shown.push_back(form.memLog->blockCount());
            clock.Advance(c.step);
        };
        form.btnMakePackageClick();
        const int lines = static_cast<int>(LogLines(form).size());
        // More than ten lines makes the batched and line-by-line cases clearly different.
        ASSERT_GT(lines, 10);
        std::vector<int> expected = {2};  // the banner and the run's first line show at once
        if (c.step == 0) {
            expected.push_back(lines);    // the rest at the end, together
        } else {
            // Worked example: with 12 lines and a full-interval step, the expected sequence is
            // 2,3,…,12 and then a final 12.
            for (int n = 3; n <= lines; ++n) expected.push_back(n);
            expected.push_back(lines);    // the end's pump finds nothing left to show
        }
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(LogLines(form).back(), sj("終了しました。"));
        // The memo's whole text is kept so the two cases can be compared after the loop.
        texts.push_back(form.memLog->toPlainText());
    }
    // The slow run appended each line alone; the batched memo reads the same.
    EXPECT_EQ(texts[0], texts[1]);
}

TEST(ToolWindows, EnterPressesTheDefaultButtonUnlessAPushButtonHasTheFocus) {
    plat::ScriptedDialogs dialogs;
    tools::pack::TfrmMain form("");
    // The form is shown and made active so that QTest key clicks reach the focused control.
    form.show();
    QApplication::setActiveWindow(&form);
    // Each control with the focus, and the box that Enter brings: the empty-field error of the
    // default button, or the open dialog of the browse button.
    struct Case {
        QWidget* focus;
        Qt::Key key;
        const char* box;
    };
    const Case cases[] = {
        {form.edtSourceFile, Qt::Key_Return, "message"}, {form.rbZorbelPackage, Qt::Key_Enter, "message"},
        {form.rbExecutePackage, Qt::Key_Return, "message"}, {form.btnSourceFile, Qt::Key_Return, "open"},
        {form.btnMakePackage, Qt::Key_Return, "message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus->objectName().toStdString());
        // The boxes are cleared each pass, so the size check counts only this key's box.
        dialogs.boxes.clear();
        c.focus->setFocus();
        // In the edit and radio cases, Enter presses the default make button. With an empty path
        // that button raises its error "message". On the browse button, Enter presses that button,
        // which brings the "open" dialog.
        QTest::keyClick(c.focus, c.key);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].what, c.box);
    }
    // Other keys do nothing of the sort.
    dialogs.boxes.clear();
    QTest::keyClick(form.edtSourceFile, Qt::Key_Escape);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST(ToolWindows, SecondPressOrDropDuringARunIsRefused) {
    plat::ScriptedDialogs dialogs;
    FixtureWork work;
    tools::pack::TfrmMain form(work.document, work.stub);
    // Starts true, so the check below only passes if the queued call ran during the run and saw
    // the button disabled.
    bool enabledDuringRun = true;
    // Runs while the first run's log pumps events.
    QMetaObject::invokeMethod(
        &form,
        [&] {
            enabledDuringRun = form.btnMakePackage->isEnabled();
            form.btnMakePackageClick();
            form.DropSourceFile({"/other.zf3"});
        },
        Qt::QueuedConnection);
    // The first press, made with the default self-running kind. The queued lambda runs only when
    // this run's log pumps events.
    form.btnMakePackageClick();
    const std::vector<std::string> log = LogLines(form);
    EXPECT_FALSE(enabledDuringRun);
    EXPECT_TRUE(form.btnMakePackage->isEnabled());
    // Only one analysis line means the nested press did not start a second run.
    EXPECT_EQ(std::count(log.begin(), log.end(), sj("Zorbelファイルを解析中...")), 1);
    EXPECT_EQ(log.back(), sj("終了しました。"));
    // The nested drop of "/other.zf3" must leave the field as it was.
    EXPECT_EQ(Text(form.edtSourceFile), work.document);

    // Opens the .exe made by the run above from the same directory.
    tools::unpack::TfrmMain unbindForm(work.dir / "work1/work1.exe");
    unbindForm.rbExecutePackage->setChecked(true);
    QMetaObject::invokeMethod(
        &unbindForm, [&] { unbindForm.btnExtractPackageClick(); }, Qt::QueuedConnection);
    unbindForm.btnExtractPackageClick();
    const std::vector<std::string> unbindLog = LogLines(unbindForm);
    EXPECT_EQ(std::count(unbindLog.begin(), unbindLog.end(), sj("実行型パッケージ(.exe)を展開します")), 1);
    EXPECT_EQ(unbindLog.back(), sj("完了しました"));
}

TEST(ToolPrograms, StubStandsBesideTheUtilityAndCanFrontAnArchive) {
    // Reads the stub built beside the programs and requires IsUsableStub to accept it.
    EXPECT_TRUE(tools::pack::IsUsableStub(testutil::ReadFileBytes(testutil::BinDir() + "mod_zp3.ssx")));
}

TEST(ToolPrograms, StartWithAFileArgumentAndShowTheirWindow) {
    struct Case {
        const char* program;
        const char* field;
    };
    const std::string argument = "/tmp/作品/josé 📁/game.zf3";
    for (const Case& c : {Case{"zorbelbind", "edtSourceFile"}, Case{"zorbelunbind", "edtPackageFile"}}) {
        SCOPED_TRACE(c.program);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The child process gets the offscreen platform, so no display is needed. This variable is
        // also set to 1 for it.
        env.insert(QStringLiteral("ZORBEL_QUIT_AFTER_SHOW"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString(testutil::BinDir() + c.program), {QString::fromStdString(argument)});
        // Each program must finish within 60 seconds with exit code 0.
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0);
        const std::string out = process.readAllStandardOutput().toStdString();
        EXPECT_NE(out.find("shown=1 title=Quillery３"), std::string::npos) << out;
        // The field's line must repeat the argument exactly, spaces and non-ASCII included, ending
        // in a newline.
        EXPECT_NE(out.find(std::string(c.field) + "=" + argument + "\n"), std::string::npos) << out;
    }
}

TEST(ToolWindows, JapaneseLabelsAreDrawnWithAJapaneseFont) {
    // The test is skipped, not failed, when the IPAGothic family is absent.
    if (!QFontDatabase::families().contains(QStringLiteral("IPAGothic"))) GTEST_SKIP() << "IPAGothic is not installed";
    tools::pack::TfrmMain bindForm("");
    tools::unpack::TfrmMain unbindForm("");
    const std::pair<tools::TToolForm*, const char*> forms[] = {{&bindForm, "zorbelbind"}, {&unbindForm, "zorbelunbind"}};
    for (const auto& [form, program] : forms) {
        form->show();
        // For a look by eye: ZORBEL_SCREENSHOT_DIR=... with QT_QPA_PLATFORM=xcb under xvfb-run.
        if (const char* dir = std::getenv("ZORBEL_SCREENSHOT_DIR"))
            form->grab().save(QString::fromStdString(std::string(dir) + "/" + program + ".png"));
        const auto* pages = form->findChild<QTabWidget*>(QStringLiteral("PageControl"));
        const QFontMetrics tabMetrics(pages->tabBar()->font());
        for (int i = 0; i < pages->count(); ++i)
            for (const QChar ch : pages->tabText(i)) EXPECT_TRUE(tabMetrics.inFont(ch)) << static_cast<int>(ch.unicode());
        for (QWidget* widget : form->findChildren<QWidget*>()) {
            QString text;
            if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
            if (text.isEmpty()) continue;
            SCOPED_TRACE(widget->objectName().toStdString());
            // QFontInfo reports the family actually used, not the one requested, so font fallback
            // would fail this check.
            EXPECT_EQ(QFontInfo(widget->font()).family(), QStringLiteral("IPAGothic"));
            const QFontMetrics metrics(widget->font());
            for (const QChar ch : text)
                if (ch != QLatin1Char('&')) {
                    EXPECT_TRUE(metrics.inFont(ch)) << static_cast<int>(ch.unicode());
                }
            // Something was drawn where the text stands.
            const QImage image = widget->grab().toImage();
            int dark = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
            // More than ten dark pixels is taken as evidence that text was drawn.
            EXPECT_GT(dark, 10);
        }
    }
}
