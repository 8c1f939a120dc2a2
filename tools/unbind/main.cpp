// zorbelunbind [archive]: the package extract tool.
#include "platform/cp932.h"
#include "tools/common/tool_frame.h"
#include "tools/unbind/unbind_main.h"

int main(int argc, char** argv) {
    tools::TToolApplication app(argc, argv, plat::J("パッケージ展開ツール"));
    // The form receives the first command-line argument as FirstArgument gives it.
    tools::unpack::TfrmMain form(tools::FirstArgument(argc, argv));
    // RunToolForm's result becomes the process exit status.
    return tools::RunToolForm(app, form);
}
