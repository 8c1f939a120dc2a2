// The converter's window: a banner and the log, nothing else. A file dropped on it, or given
// as the program's first argument, is converted at once. The work itself is TFileConverter.
#ifndef TOOLS_PORT_PORT_MAIN_H
#define TOOLS_PORT_PORT_MAIN_H

#include <filesystem>
#include <vector>

#include "tools/common/tool_frame.h"
#include "tools/port/file_converter.h"

namespace tools::port {

class TfrmMain : public tools::TToolForm {
    Q_OBJECT
public:
    // FormCreate; a non-empty firstArgument is converted as soon as the event loop runs.
    explicit TfrmMain(const std::filesystem::path& firstArgument = {});

    void DropConvertFile(const std::vector<std::filesystem::path>& files);
    // One conversion, with drops refused until it ends; false when it failed or was refused.
    bool ConvertFile(const std::filesystem::path& path);

    TFileConverter Converter;

protected:
    void FilesDropped(const std::vector<std::filesystem::path>& files) override { DropConvertFile(files); }
};

}  // namespace tools::port

#endif
