// What every program does first: install the real services and speak Japanese in Qt's own
// dialogs too.
#ifndef PLATFORM_PROGRAM_H
#define PLATFORM_PROGRAM_H

#include <QApplication>
#include <string>

#include "platform/session_bus.h"

namespace plat {

void InstallRealServices();
// Every program's writes past a file-size limit fail with their error instead of killing it.
void IgnoreFileSizeSignal();
// Loads Qt's Japanese translation when it is installed; false when it is not.
bool LoadJapaneseTranslation(QCoreApplication& app);
// The application's title, which plain message boxes carry. It never becomes Qt's application
// display name: on X11 Qt appends that to every window's title, and each window's title is
// exactly its own caption.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// The application object of every program: settles the session bus before Qt looks for it,
// installs the real services, loads the Japanese translation, and shows an exception that
// reaches the event loop in the standard error box instead of ending the program. title is
// code page 932.
class TGuardedApplication : private TSessionBusSetup, public QApplication {
public:
    TGuardedApplication(int& argc, char** argv, const std::string& title);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace plat

#endif
