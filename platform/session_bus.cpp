/*
 * Decides at start whether a session bus is already reachable and, when none is, marks the bus
 * address as disabled before Qt reads it.
 */
#include "platform/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace plat {

bool SessionBusReachable(const char* busAddress, const char* accessibilityAddress, const char* runtimeFolder) {
    // Any set bus address counts, even an empty one; the accessibility address counts only when it
    // has text.
    if (busAddress) return true;
    if (accessibilityAddress && *accessibilityAddress) return true;
    if (!runtimeFolder || !*runtimeFolder) return false;
    struct stat status {};
    return stat((std::string(runtimeFolder) + "/bus").c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

TSessionBusSetup::TSessionBusSetup() {
    if (!SessionBusReachable(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("AT_SPI_BUS_ADDRESS"),
                             std::getenv("XDG_RUNTIME_DIR")))
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

}  // namespace plat
