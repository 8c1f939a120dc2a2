// quilleryinstall: registers the player's path and, when the user agrees, the .zf3 file type.
// No window of its own; it answers through message boxes and its exit code.
#include "platform/files.h"
#include "tools/common/tool_frame.h"
#include "tools/install/setup.h"

int main(int argc, char** argv) {
    tools::TToolApplication app(argc, argv, "Quillery 3 Setup");
    tools::install::TSetup setup(tools::install::TSetupPaths::FromEnvironment(plat::ApplicationDir()));
    return setup.Run();
}
