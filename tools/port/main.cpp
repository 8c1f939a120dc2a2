// zorbelport [old script or package]: the converter.
#include "platform/cp932.h"
#include "tools/common/tool_frame.h"
#include "tools/port/port_main.h"

int main(int argc, char** argv) {
    tools::TToolApplication app(argc, argv, plat::J("Zorbelファイルコンバータ"));
    tools::port::TfrmMain form(tools::FirstArgument(argc, argv));
    return tools::RunToolForm(app, form);
}
