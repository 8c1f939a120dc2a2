// The interpreter's call stack: frames of name=value lines pushed as lines onto one list (read
// top first, each frame closed by "@StackBorder"), and the current frame being built or read.
#ifndef PLAYER_ZP_STACK_H
#define PLAYER_ZP_STACK_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/archive/sfileex.h"
#include "platform/strings.h"

namespace player {

inline constexpr char kStackBorder[] = "@StackBorder";
inline constexpr char kStackInfoEntry[] = "stack.info";
// Keys of a frame: where the play stands, and the process state kept with it.
inline constexpr char kStackBookName[] = "Stack.BookName";
inline constexpr char kStackPageName[] = "Stack.PageName";
inline constexpr char kStackCommandIndex[] = "Stack.CommandIndex";
inline constexpr char kStackPlayerMode[] = "Stack.PlayerMode";
inline constexpr char kStackWindowIndex[] = "Stack.MessageEffect.WindowIndex";

class TZorbelProcessStack {
public:
    plat::TStringList Frame;  // the current frame

    // The stack's lines, top first: as "stack.info" holds them and the debug window shows them.
    plat::TStringList Lines() const;
    void SetLines(const plat::TStringList& topFirst);
    int Count() const { return static_cast<int>(stored_.size()); }

    void ClearFrame() { Frame.Clear(); }
    std::string ReadString(const std::string& name, const std::string& def) const;
    void WriteString(const std::string& name, const std::string& value);
    int32_t ReadInteger(const std::string& name, int32_t def) const;
    void WriteInteger(const std::string& name, int32_t value);
    bool ReadBool(const std::string& name, bool def) const;
    void WriteBool(const std::string& name, bool value);

    void PushLine(const std::string& line);
    std::string PopLine();
    void PushFrame();
    bool PopFrame();

    bool SaveInfo(core::SatchelWriter& writer) const;
    bool LoadInfo(core::SatchelReader& reader);
    void AppendTo(plat::TStringList& list) const;

private:
    // Bottom first, so a call or a return touches only the end, however deep the stack is.
    std::vector<std::string> stored_;
};

}  // namespace player

#endif
