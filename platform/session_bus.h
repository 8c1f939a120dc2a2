// The desktop's session bus, as far as a program's start is concerned. Qt's accessibility
// bridge looks for the session bus when the first window is shown; with no bus address set,
// the bus library then tries to start a bus of its own (dbus-launch), which costs a process
// start on every launch and, where it succeeds, leaves a bus nobody asked for.
#ifndef PLATFORM_SESSION_BUS_H
#define PLATFORM_SESSION_BUS_H

namespace plat {

// Whether a session bus can be reached without starting one: an address is given
// (DBUS_SESSION_BUS_ADDRESS, or AT_SPI_BUS_ADDRESS for the accessibility bus itself), or the
// standard socket "bus" of the user's runtime folder exists. Null means unset.
bool SessionBusReachable(const char* busAddress, const char* accessibilityAddress, const char* runtimeFolder);

// Where no bus is reachable, tells the bus library there is none ("disabled:"), so nothing
// tries to start one; accessibility then stays off, as it would have found no bus anyway.
// Where a bus is reachable nothing changes. Runs before the application object exists.
class TSessionBusSetup {
protected:
    TSessionBusSetup();
};

}  // namespace plat

#endif
