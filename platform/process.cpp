#include "platform/process.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

#include "platform/services.h"

namespace plat {

bool QtProcessStarter::Start(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    QStringList args;
    for (const std::string& argument : arguments) args << QFile::decodeName(argument.c_str());
    return QProcess::startDetached(QFile::decodeName(program.c_str()), args);
}

bool QtProcessStarter::OpenUrl(const QString& url) {
    // xdg-open reports through its exit status whether anything could show the page (3: no
    // method available); a desktop service that answers once the opener has started would
    // report success even then.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return false;
    auto process = std::make_unique<QProcess>();
    process->setProgram(opener);
    process->setArguments({url});
    process->setStandardInputFile(QProcess::nullDevice());
    // Its messages, and those of a browser it runs, go where the editor's own go.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // The window keeps painting while the opener decides, but takes no input: a click cannot
    // start a second page, or close the window, under this wait.
    QEventLoop wait;
    QObject::connect(process.get(), &QProcess::finished, &wait, &QEventLoop::quit);
    QObject::connect(process.get(), &QProcess::errorOccurred, &wait, &QEventLoop::quit);
    QTimer patience;
    patience.setSingleShot(true);
    QObject::connect(&patience, &QTimer::timeout, &wait, &QEventLoop::quit);
    process->start();
    if (!process->waitForStarted()) return false;
    patience.start(openerPatience_);
    if (process->state() != QProcess::NotRunning) wait.exec(QEventLoop::ExcludeUserInputEvents);
    if (process->state() == QProcess::NotRunning)
        return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    // Still deciding, or running the browser itself: the page is on its way. The opener is not
    // killed; its object goes once it ends.
    QProcess* running = process.release();
    QObject::disconnect(running, nullptr, &wait, nullptr);
    QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
    return true;
}

ProcessStarter& Processes() {
    static QtProcessStarter qt;
    ProcessStarter* installed = CurrentServices().process;
    return installed ? *installed : qt;
}

}  // namespace plat
