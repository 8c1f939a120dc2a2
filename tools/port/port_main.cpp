/*
 * Runs the converter window: it builds a TFileConverter whose log lines go to the form's log, and
 * passes it either the file named on the command line or a dropped file. Each conversion goes
 * through ConvertFile, which holds a TRun for its whole length, and both ConvertFile and drops
 * check Busy() first.
 */
#include "tools/port/port_main.h"

#include <QTimer>

#include "platform/cp932.h"
#include "platform/qtext.h"

namespace tools::port {

TfrmMain::TfrmMain(const std::filesystem::path& firstArgument)
    : TToolForm(plat::J("Zorbelファイルコンバータ"), plat::J("Zorbelファイルコンバータ"), 400),
      Converter([this](const QString& line) { Log(line); }) {
    BuildLogOnly();
    ClearLog();
    Log("Zorbel file Converter Ver.1.02");
    // A zero-delay timer starts the conversion only once the event loop runs, after the
    // constructor has returned.
    if (!firstArgument.empty())
        QTimer::singleShot(0, this, [this, firstArgument] { Guarded([&] { ConvertFile(firstArgument); }); });
}

void TfrmMain::DropConvertFile(const std::vector<std::filesystem::path>& files) {
    // The log lets events through while a file converts, so a drop can arrive meanwhile.
    if (Busy()) {
        Log(plat::J("コンバート中のため、ドロップされたファイルは受け付けません"));
        return;
    }
    // Nothing is converted when TakeOneDroppedFile yields no path.
    if (const auto file = TakeOneDroppedFile(files)) ConvertFile(*file);
}

bool TfrmMain::ConvertFile(const std::filesystem::path& path) {
    if (Busy()) return false;
    // TRun lives until the converter returns, so Busy() covers the whole conversion.
    const TRun run(*this);
    return Converter.ConvertFile(path);
}

}  // namespace tools::port
