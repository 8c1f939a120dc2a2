/*
 * Makes the shared plug-in accept every picture and fail to decode it.
 */
#include "flavour.h"
const PlugFlavour kFlavour{"00IN", "Broken test plug-in", "Broken", "*.ppm", PlugMode::Broken};
