/*
 * Makes the shared decoder a real pixmap plug-in for .ppm and .pgm files.
 */
#include "flavour.h"
const PlugFlavour kFlavour{"00IN", "Portable pixmap test plug-in", "Portable pixmap", "*.ppm;*.pgm", PlugMode::Decode};
