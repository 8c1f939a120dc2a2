// links: zplayer Qt6::Test
// @StringInput through the real input box: what it offers and shows, what the user types and
// how a text that code page 932 cannot hold is refused and asked for again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/archive/sfileex.h"
#include "platform/cp932.h"
#include "platform/testing/doubles.h"
#include "player/Rtm_main.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testutil::sj;

namespace {

// Each step acts on the next modal box that opens; a box that opens when no step is left is
// a fault, and is closed so the test cannot hang.
class BoxDriver {
public:
    using Step = std::function<void(QWidget* box)>;
    explicit BoxDriver(std::vector<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(5);
    }
    size_t Done() const { return next_; }
    int Unexpected() const { return unexpected_; }

private:
    void Poll() {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box == last_) return;
        last_ = box;
        if (next_ < steps_.size()) {
            steps_[next_++](box);
        } else {
            ++unexpected_;
            if (auto* dialog = qobject_cast<QDialog*>(box)) dialog->reject();
        }
    }
    std::vector<Step> steps_;
    size_t next_ = 0;
    int unexpected_ = 0;
    QWidget* last_ = nullptr;
    QTimer timer_;
};

// What the user types, as an input method hands it over (the way CJK text and symbols come).
void Type(QInputDialog* box, const QString& text, bool replace = true) {
    auto* edit = box->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    if (replace) edit->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Backspace);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
}

void Press(QWidget* box, QDialogButtonBox::StandardButton which) {
    auto* buttons = box->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(which), nullptr);
    QTest::mouseClick(buttons->button(which), Qt::LeftButton);
}

struct Seen {
    QString caption, prompt, offered, warning;
};

BoxDriver::Step InputBox(Seen& seen, const QString& typed, QDialogButtonBox::StandardButton button) {
    return [&seen, typed, button](QWidget* widget) {
        auto* box = qobject_cast<QInputDialog*>(widget);
        ASSERT_NE(box, nullptr) << "not the input box: " << widget->metaObject()->className();
        seen.caption = box->windowTitle();
        seen.prompt = box->labelText();
        seen.offered = box->textValue();
        if (!typed.isNull()) Type(box, typed);
        Press(box, button);
    };
}

BoxDriver::Step WarningBox(Seen& seen) {
    return [&seen](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        ASSERT_NE(box, nullptr) << "not a message box: " << widget->metaObject()->className();
        seen.warning = box->text();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    };
}

void WriteLibrary(const fs::path& path) {
    const std::string system = sj("///\r\n<Head=\"Zorbel\">\r\nFileType=QY3\r\nCommandVersion=19\r\n<Head End>\r\n"
                                  "<Book=\"_system\">\r\n<Page=\"_init\">\r\n@Return\r\n<Page End>\r\n<Book End>\r\n");
    core::SatchelWriter writer;
    core::SFileEx_InitWriter(writer);
    core::SFileEx_SetId(writer, "QY3LIB");
    ASSERT_EQ(core::SFileEx_CreateWriter(writer, path), 1);
    ASSERT_EQ(core::SFileEx_BeginEntry(writer, "system.zf3"), 1);
    core::SFileEx_WriteEntry(system.data(), 1, system.size(), writer);
    ASSERT_EQ(core::SFileEx_EndEntry(writer), 1);
    ASSERT_EQ(core::SFileEx_FileSatchel_End(writer), 1);
}

// Plays a page that sets $name$ to the offered text (code page 932) and asks for it again;
// the real boxes are driven by the steps. Returns the variable's value afterwards.
std::string PlayInput(const std::string& offered, std::vector<BoxDriver::Step> steps, size_t& stepsDone,
                      int& unexpected) {
    testutil::TempDir dir;
    const fs::path folder(dir.path());
    WriteLibrary(folder / "zorbelplay.zml");
    const std::string page = sj("StringCtrl.StringVar=$name$\r\nStringCtrl.Text=") + offered +
                             sj("\r\n@StringCtrl\r\nStringInput.StringVar=$name$\r\nStringInput.Text=お名前は？\r\n"
                                "StringInput.Caption=名前の入力\r\n@StringInput\r\n@Wait\r\n");
    testutil::WriteFileBytes((folder / "story.zf3").string(),
                             sj("///\r\n<Head=\"Zorbel\">\r\nFileType=QY3\r\nCommandVersion=19\r\n<Head End>\r\n"
                                "<Book=\"スタートブック\">\r\n<Page=\"スタートページ\">\r\n") +
                                 page + "<Page End>\r\n<Book End>\r\n");
    plat::FakeClock clock(1000);
    plat::FakePump pump;
    player::TfrmMain form(folder / "story.zf3", folder);
    form.FormShow();
    BoxDriver driver(std::move(steps));
    form.MainTimerTimer();
    stepsDone = driver.Done();
    unexpected = driver.Unexpected();
    return form.AccessControl->Variables->Get_Text("name");
}

}  // namespace

TEST(StringInput, TheBoxOffersTheValueAndStoresWhatTheUserTyped) {
    struct Case {
        const char* what;
        std::string offered;  // code page 932
        QString typed;        // null: the text is left as offered
        QDialogButtonBox::StandardButton button;
        std::string stored;   // code page 932
    };
    const Case cases[] = {
        {"Japanese typed", sj("たろう"), QStringLiteral("花子 ＡＢＣ～－"), QDialogButtonBox::Ok, sj("花子 ＡＢＣ～－")},
        {"ASCII with a backslash and a tilde", "", QStringLiteral("a\\b~c"), QDialogButtonBox::Ok, "a\\b~c"},
        {"emptied", sj("たろう"), QStringLiteral(""), QDialogButtonBox::Ok, ""},
        {"cancelled", sj("たろう"), QStringLiteral("花子"), QDialogButtonBox::Cancel, sj("たろう")},
        // 0xED40 and 0xFA5C are one character; taken as offered, the bytes stay the ones stored.
        {"offered text kept byte for byte", "\xED\x40", QString(), QDialogButtonBox::Ok, "\xED\x40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        size_t done = 0;
        int unexpected = 0;
        const std::string stored = PlayInput(c.offered, {InputBox(seen, c.typed, c.button)}, done, unexpected);
        EXPECT_EQ(done, 1u);
        EXPECT_EQ(unexpected, 0);
        EXPECT_EQ(seen.caption, QStringLiteral("名前の入力"));
        EXPECT_EQ(seen.prompt, QStringLiteral("お名前は？"));
        EXPECT_EQ(seen.offered, QString::fromStdString(plat::ToUtf8(c.offered)));
        EXPECT_EQ(stored, c.stored);
    }
}

TEST(StringInput, TextCodePage932CannotHoldIsRefusedAndAskedForAgain) {
    struct Case {
        const char* what;
        QString typed;
        QString named;  // the characters the warning names
        QString retyped;
        QDialogButtonBox::StandardButton second;
        std::string stored;
    };
    const Case cases[] = {
        {"Hangul, then fixed", QStringLiteral("이름은 한글"), QStringLiteral("이름은한글"), QStringLiteral("はなこ"),
         QDialogButtonBox::Ok, sj("はなこ")},
        {"an emoji beside Japanese, then cancelled", QStringLiteral("花子😀"), QStringLiteral("😀"), QString(),
         QDialogButtonBox::Cancel, sj("たろう")},
        {"accented Latin, then fixed", QStringLiteral("José"), QStringLiteral("é"), QStringLiteral("Jose"),
         QDialogButtonBox::Ok, "Jose"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seen first, second;
        size_t done = 0;
        int unexpected = 0;
        const std::string stored = PlayInput(
            sj("たろう"),
            {InputBox(first, c.typed, QDialogButtonBox::Ok), WarningBox(first),
             InputBox(second, c.retyped, c.second)},
            done, unexpected);
        EXPECT_EQ(done, 3u);
        EXPECT_EQ(unexpected, 0);
        EXPECT_TRUE(first.warning.contains(QStringLiteral("使えない文字"))) << first.warning.toStdString();
        for (const QChar ch : c.named) EXPECT_TRUE(first.warning.contains(ch)) << first.warning.toStdString();
        // The box comes again with the text as typed, to be fixed rather than typed anew.
        EXPECT_EQ(second.offered, c.typed);
        EXPECT_EQ(second.caption, QStringLiteral("名前の入力"));
        EXPECT_EQ(stored, c.stored);
    }
}
