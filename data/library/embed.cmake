# Writes a C++ source holding a file's bytes, so that a program carries the file inside itself:
#   cmake -DINPUT=<file> -DOUTPUT=<source> -P embed.cmake
# The source defines library::BuiltInLibrary() (data/library/builtin_library.h).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line.
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Made by data/library/embed.cmake from the built player library; not edited by hand.
#include \"data/library/builtin_library.h\"

namespace library {

namespace {

const uint8_t kBytes[${size}] = {
${bytes}};

}  // namespace

std::span<const uint8_t> BuiltInLibrary() { return {kBytes, sizeof kBytes}; }

}  // namespace library
")
