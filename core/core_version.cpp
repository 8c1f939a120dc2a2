// Version texts the programs show.
#include "core/core_version.h"

namespace core {
const char* const kCoreVersion = "3.0";
}
