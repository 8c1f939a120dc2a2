/*
 * Sets up the real program: the TGuardedApplication constructor installs the system
 * implementations of the services, loads Qt's Japanese translation and names the application. That
 * application also passes every event through notify, which records what is being handled as the
 * current activity. Any exception the handling raises is shown in a message there instead of
 * leaving the event loop.
 */
#include "platform/program.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <csignal>
#include <memory>

#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/qtext.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "platform/services.h"
#include "platform/settings.h"

namespace plat {

// Static objects are built on the first call and kept for the process, so the installed pointers
// stay valid; a later call installs the same objects again. No media service is set here.
void InstallRealServices() {
    static SystemClock clock;
    static QtEventPump pump;
    static QtDialogs dialogs;
    static QtDisplay display;
    static SystemRandom random;
    static SystemDateTime date;
    static IniSettings settings(UserSettingsFile());
    static QtProcessStarter process;
    Services services;
    services.clock = &clock;
    services.pump = &pump;
    services.dialogs = &dialogs;
    services.display = &display;
    services.random = &random;
    services.date = &date;
    services.settings = &settings;
    services.process = &process;
    InstallServices(services);
}

// The default locale becomes Japanese before loading; when qtbase_ja is missing from Qt's
// translation folder, the translator is deleted and Qt keeps its own texts.
bool LoadJapaneseTranslation(QCoreApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_ja"), folder)) return false;
    // The application becomes the translator's parent and owner, so releasing it from the
    // unique_ptr leaks nothing.
    translator->setParent(&app);
    return app.installTranslator(translator.release());
}

void SetApplicationTitle(const QString& title) { QCoreApplication::setApplicationName(title); }

QString ApplicationTitle() { return QCoreApplication::applicationName(); }

void IgnoreFileSizeSignal() {
    // A file-size limit (ulimit -f) then makes a write fail with EFBIG, reported and survived
    // like a full disk, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
}

// The signal is ignored and the services installed before the rest; the translation's result is
// not checked, so a missing one only leaves Qt's texts untranslated.
TGuardedApplication::TGuardedApplication(int& argc, char** argv, const std::string& title) : QApplication(argc, argv) {
    IgnoreFileSizeSignal();
    InstallRealServices();
    LoadJapaneseTranslation(*this);
    SetApplicationTitle(ToQ(title));
}

namespace {

// What handling an event is, for the message shown when memory runs out meanwhile.
std::string EventActivity(QEvent::Type type) {
    // Mouse and wheel events share one text, both key events another, and any other type falls
    // back to a general one.
    switch (type) {
        case QEvent::Paint: return J("画面の描画");
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel: return J("マウス操作の処理");
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return J("キー操作の処理");
        case QEvent::Timer: return J("タイマーの処理");
        default: return J("ウィンドウの処理");
    }
}

}  // namespace

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        const QEvent::Type type = event->type();
        // The activity is handed a function rather than the text itself, and the object lives
        // until the dispatch returns or throws.
        const TActivity activity([type] { return EventActivity(type); });
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowError(e);
    } catch (...) {
        Dialogs().MessageDlg(J("予期しないエラーが発生しました"), MsgKind::Error, mbOK);
    }
    return false;
}

}  // namespace plat
