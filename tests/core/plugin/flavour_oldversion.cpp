/*
 * Same decoder, reporting a different version string, an archive name and a .lzh mask.
 */
#include "flavour.h"
const PlugFlavour kFlavour{"00AM", "Archive plug-in", "Archive", "*.lzh", PlugMode::Decode};
