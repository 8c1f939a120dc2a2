#include "platform/process.h"

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include "platform/services.h"

namespace plat {

bool QtProcessStarter::Start(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    QStringList args;
    for (const std::string& argument : arguments) args << QFile::decodeName(argument.c_str());
    return QProcess::startDetached(QFile::decodeName(program.c_str()), args);
}

bool QtProcessStarter::OpenUrl(const QString& url) { return QDesktopServices::openUrl(QUrl(url)); }

ProcessStarter& Processes() {
    static QtProcessStarter qt;
    ProcessStarter* installed = CurrentServices().process;
    return installed ? *installed : qt;
}

}  // namespace plat
