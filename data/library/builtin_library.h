// The player library "zorbelplay.zml" built into the player, so that a self-running package
// plays with no library beside it.
#ifndef DATA_LIBRARY_BUILTIN_LIBRARY_H
#define DATA_LIBRARY_BUILTIN_LIBRARY_H

#include <cstdint>
#include <span>

namespace library {

// The library file's bytes, as the build wrote them.
std::span<const uint8_t> BuiltInLibrary();

}  // namespace library

#endif
