/*
 * Makes the shared plug-in accept every picture and return the 1 x 1 marker.
 */
#include "flavour.h"
const PlugFlavour kFlavour{"00IN", "Marker test plug-in", "Marker", "*.ppm", PlugMode::Marker};
