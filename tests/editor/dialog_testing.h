// What the command dialogs' tests share: commands built from UTF-8 parameter lines and read
// back as UTF-8 lines.
#ifndef TESTS_EDITOR_DIALOG_TESTING_H
#define TESTS_EDITOR_DIALOG_TESTING_H

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd_obj.h"
#include "platform/cp932.h"
#include "testutil.h"

namespace dlgtest {

using Lines = std::vector<std::string>;  // UTF-8 parameter lines

inline core::TZorbelCommand Command(int32_t type, const Lines& utf8) {
    core::TZorbelCommand command;
    command.Type = type;
    for (const std::string& line : utf8) command.Params.Add(testutil::sj(line));
    return command;
}

// A command of no particular type, for the dialogs that do not look at it.
inline core::TZorbelCommand Command(const Lines& utf8) {
    core::TZorbelCommand command;
    for (const std::string& line : utf8) command.Params.Add(testutil::sj(line));
    return command;
}

inline Lines LinesOf(const core::TZorbelCommand& command) {
    Lines out;
    for (const std::string& line : command.Params.Lines()) out.push_back(plat::ToUtf8(line));
    return out;
}

inline std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace dlgtest

#endif
