// zorbelbind [document]: the package utility.
#include "platform/cp932.h"
#include "tools/bind/bind_main.h"
#include "tools/common/tool_frame.h"

// The first command-line argument, if any, fills the source field. The form's result becomes the
// exit status.
int main(int argc, char** argv) {
    tools::TToolApplication app(argc, argv, plat::J("パッケージユーティリティ"));
    tools::pack::TfrmMain form(tools::FirstArgument(argc, argv));
    return tools::RunToolForm(app, form);
}
