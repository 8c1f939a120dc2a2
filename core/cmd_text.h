// The one line of text the editor's command list shows for a command: what the command does,
// from its type and a few of its parameters. For display only; never parsed.
#ifndef CORE_CMD_TEXT_H
#define CORE_CMD_TEXT_H

#include <cstddef>
#include <string>

namespace core {

class TZorbelCommand;

// Message and string texts are shown up to this many bytes, never half a double-byte character.
constexpr size_t kCommandTextCut = 60;

// Code page 932. TCommandCtrl::CommandToText gives the same line.
std::string CommandToText(const TZorbelCommand& command);

}  // namespace core

#endif
