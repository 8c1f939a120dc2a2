// The block structure of an old script: stray book ends are taken out before loading, and
// what cannot be mended is found before the document's index would refuse it.
#ifndef TOOLS_PORT_ZSF_REPAIR_H
#define TOOLS_PORT_ZSF_REPAIR_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/strings.h"

namespace tools::port {

// The lines without the "<Book End>" lines that close no open book. When lineNumbers is given
// it receives, for every line kept, its number in the given list (counted from 1), so that
// messages can name the line as the file has it.
plat::TStringList RepairBookBlocks(plat::TStringList lines, std::vector<int32_t>* lineNumbers = nullptr);

// The index (from 0) of the first line where the blocks stop nesting as a document's must
// (head and page blocks hold no tags, book blocks hold pages, every block is closed, no tag
// is unknown), or -1 when the structure is whole. A block left open at the end is reported at
// its start tag. Pages outside any book pass: the document keeps them as they are.
int32_t FindBrokenBlock(const plat::TStringList& lines);

}  // namespace tools::port

#endif
