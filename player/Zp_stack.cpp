/*
 * Keeps the stack as a vector of lines, bottom first, beside the current frame of name=value
 * lines. Typed reads and writes go through ReadString and WriteString, which find a line by its
 * name and store numbers and bools as decimal text. PushFrame moves the frame onto the stack above
 * a border line and empties it; PopFrame takes lines back down to the border. Lines and SetLines
 * reverse the order, so saves and loads carry the lines top first.
 */
#include "player/Zp_stack.h"

#include "core/archive/sfileex_stream.h"
#include "platform/cp932.h"

namespace player {

std::string TZorbelProcessStack::ReadString(const std::string& name, const std::string& def) const {
    const int index = Frame.IndexOfName(name);
    return index < 0 ? def : Frame.ValueFromIndex(index);
}

void TZorbelProcessStack::WriteString(const std::string& name, const std::string& value) {
    const int index = Frame.IndexOfName(name);
    // A name already present keeps its position and has its whole line rewritten.
    const std::string line = name + "=" + value;
    if (index < 0)
        Frame.Add(line);
    else
        Frame.SetString(index, line);
}

int32_t TZorbelProcessStack::ReadInteger(const std::string& name, int32_t def) const {
    // A missing name passes def through as text and back.
    return plat::StrToIntDef(ReadString(name, plat::IntToStr(def)), def);
}

void TZorbelProcessStack::WriteInteger(const std::string& name, int32_t value) { WriteString(name, plat::IntToStr(value)); }

// Any nonzero number reads as true, so "2" gives true.
bool TZorbelProcessStack::ReadBool(const std::string& name, bool def) const { return ReadInteger(name, def ? 1 : 0) != 0; }

void TZorbelProcessStack::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

plat::TStringList TZorbelProcessStack::Lines() const {
    plat::TStringList list;
    AppendTo(list);
    return list;
}

void TZorbelProcessStack::SetLines(const plat::TStringList& topFirst) {
    const std::vector<std::string>& lines = topFirst.Lines();
    // Reversed so the first given line, the top, ends up at the back of stored_.
    stored_.assign(lines.rbegin(), lines.rend());
}

void TZorbelProcessStack::PushLine(const std::string& line) { stored_.push_back(line); }

std::string TZorbelProcessStack::PopLine() {
    // An empty string stands for "nothing left", which PopFrame treats like a border.
    if (stored_.empty()) return {};
    std::string line = std::move(stored_.back());
    stored_.pop_back();
    return line;
}

void TZorbelProcessStack::PushFrame() {
    // The border goes in first, so it lies under the frame's lines, and the frame's last line ends
    // up on top.
    PushLine(kStackBorder);
    for (int i = 0; i < Frame.Count(); ++i) PushLine(Frame[i]);
    ClearFrame();
}

bool TZorbelProcessStack::PopFrame() {
    ClearFrame();
    for (;;) {
        const std::string line = PopLine();
        // Lines come back in reverse order, so a pushed and popped frame is reversed; lookups by
        // name do not depend on that order.
        if (line.empty() || line == kStackBorder) break;
        Frame.Add(line);
    }
    // False when the top held no lines, as with an empty stack.
    return Frame.Count() != 0;
}

bool TZorbelProcessStack::SaveInfo(core::SatchelWriter& writer) const {
    // True only when the writer helper reports 1.
    return core::SFileEx_AddStrings(writer, Lines(), kStackInfoEntry) == 1;
}

bool TZorbelProcessStack::LoadInfo(core::SatchelReader& reader) {
    plat::TStringList loaded;
    if (!core::SFileEx_LoadStrings(kStackInfoEntry, loaded, reader)) return false;
    SetLines(loaded);
    return true;
}

void TZorbelProcessStack::AppendTo(plat::TStringList& list) const {
    // Walks from the back so the list gets the top line first.
    for (auto line = stored_.rbegin(); line != stored_.rend(); ++line) list.Add(*line);
}

}  // namespace player
