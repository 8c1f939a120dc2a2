// A shared object that lacks GetPluginInfo: the loader must refuse it.
#include "platform/spi.h"

extern "C" int IsSupported(const char*, const void*) { return 1; }
