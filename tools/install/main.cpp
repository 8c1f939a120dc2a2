// quilleryinstall: registers the player's path and, when the user agrees, the .zf3 file type.
// No window of its own; it answers through message boxes and its exit code.
#include <memory>

#include "platform/files.h"
#include "tools/common/tool_frame.h"
#include "tools/install/setup.h"

int main(int argc, char** argv) {
    // Without a screen for its boxes it says so and ends before anything is written.
    const auto app = [&] {
        const tools::install::TDisplayRequired display;
        return std::make_unique<tools::TToolApplication>(argc, argv, "Quillery 3 Setup");
    }();
    tools::install::TSetup setup(tools::install::TSetupPaths::FromEnvironment(plat::ApplicationDir()));
    return setup.Run();
}
