// zorbelplay [work]: the player. With no argument it plays the archive behind its own file (it
// is also the stub of self-running packages), else the package named after itself.
#include <QTimer>
#include <exception>
#include <filesystem>
#include <memory>

#include "data/library/builtin_library.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/qtext.h"
#include "player/Rtm_main.h"

int main(int argc, char** argv) {
    plat::TGuardedApplication app(argc, argv, "Quillery 3 Runtime");
    const std::filesystem::path work = argc > 1 && argv[1] ? std::filesystem::path(argv[1]) : std::filesystem::path();
    const player::TProgramSelf self{plat::HostPathFromQ(QCoreApplication::applicationFilePath()),
                                    library::BuiltInLibrary()};
    std::unique_ptr<player::TfrmMain> owned;
    try {
        const plat::TActivity activity([&work] {
            return plat::J("作品「") + plat::FromQ(plat::ShownPath(work)) + plat::J("」の読み込み");
        });
        owned = std::make_unique<player::TfrmMain>(work, std::filesystem::path{}, self);
    } catch (const std::exception& e) {
        plat::ShowError(e);
        return 1;
    }
    player::TfrmMain& form = *owned;
    // A damaged work ends with a failure status.
    const auto status = [&form] { return form.AccessControl && form.AccessControl->Damaged ? 1 : 0; };
    if (plat::Terminated()) return status();
    form.show();
    // For the start-up test and the screenshot check: ZORBEL_SNAPSHOT=file.png saves what the
    // window shows once the opening is on screen, and ends the program; the start-up benchmark
    // ends it at the first picture shown (ZORBEL_QUIT_AFTER_FIRST_FRAME).
    const QString snapshot = qEnvironmentVariable("ZORBEL_SNAPSHOT");
    if (!snapshot.isEmpty()) {
        QTimer::singleShot(500, &form, [&form, snapshot] {
            form.grab().save(snapshot);
            QCoreApplication::quit();
        });
    }
    if (qEnvironmentVariableIsSet("ZORBEL_QUIT_AFTER_FIRST_FRAME"))
        form.OnFrameShown = [] { QTimer::singleShot(0, [] { QCoreApplication::quit(); }); };
    app.exec();
    // A play that ended by itself (past its last command, Abort in a box) left the window open:
    // closing it writes what the end of the play writes while a failure can still be shown.
    form.close();
    return status();
}
