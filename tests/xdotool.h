// Driving real windows on the X server through xdotool, for tests that start a built program.
#ifndef TESTS_XDOTOOL_H
#define TESTS_XDOTOOL_H

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace testutil {

constexpr int kProgramPatience = 60000;  // ms: a loaded machine may start a program slowly

inline QString Xdotool() { return QStandardPaths::findExecutable(QStringLiteral("xdotool")); }

// xdotool's output, trimmed; a call that hangs is ended after the patience.
inline QString RunXdotool(const QStringList& arguments) {
    QProcess process;
    process.start(Xdotool(), arguments);
    if (!process.waitForFinished(kProgramPatience)) {
        process.kill();
        process.waitForFinished(kProgramPatience);
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace testutil

#endif
