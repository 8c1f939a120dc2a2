#include "platform/clock.h"

#include <QCoreApplication>
#include <chrono>
#include <thread>

namespace plat {

namespace {
Clock* g_clock = nullptr;
bool g_terminated = false;
}

uint32_t SystemClock::Ticks() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(ms);
}

void SystemClock::Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

FakeClock::FakeClock(uint32_t start) : now(start) { SetClock(this); }
FakeClock::~FakeClock() { SetClock(nullptr); }

Clock& CurrentClock() {
    static SystemClock system;
    return g_clock ? *g_clock : system;
}

void SetClock(Clock* clock) { g_clock = clock; }

void ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void Terminate() {
    g_terminated = true;
    if (QCoreApplication::instance()) QCoreApplication::quit();
}

bool Terminated() { return g_terminated; }
void ResetTerminated() { g_terminated = false; }

}  // namespace plat
