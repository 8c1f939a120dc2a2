// zorbelplay [work]: the player. With no argument it plays the package named after itself.
#include <filesystem>

#include "platform/clock.h"
#include "platform/program.h"
#include "player/Rtm_main.h"

int main(int argc, char** argv) {
    plat::TGuardedApplication app(argc, argv, "Quillery 3 Runtime");
    const std::filesystem::path work = argc > 1 && argv[1] ? std::filesystem::path(argv[1]) : std::filesystem::path();
    player::TfrmMain form(work);
    if (plat::Terminated()) return 0;
    form.show();
    app.exec();
    return 0;
}
