// Milliseconds as an unsigned 32-bit tick count that wraps, and the event pump with its
// terminate flag that every nested loop checks.
#ifndef PLATFORM_CLOCK_H
#define PLATFORM_CLOCK_H

#include <cstdint>

namespace plat {

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t Ticks() = 0;
    // Waits (the real clock sleeps; the fake one advances).
    virtual void Sleep(uint32_t ms) = 0;
};

class SystemClock : public Clock {
public:
    uint32_t Ticks() override;
    void Sleep(uint32_t ms) override;
};

// Test double: time moves only when a test (or Sleep) advances it.
class FakeClock : public Clock {
public:
    explicit FakeClock(uint32_t start = 0);
    ~FakeClock() override;
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    uint32_t Ticks() override { return now; }
    void Sleep(uint32_t ms) override { now += ms; }
    void Advance(uint32_t ms) { now += ms; }
    uint32_t now;
};

Clock& CurrentClock();
void SetClock(Clock* clock);  // nullptr restores the system clock
inline uint32_t GetTickCount() { return CurrentClock().Ticks(); }

// Lets the application process pending events (Application->ProcessMessages).
void ProcessMessages();
// The terminate flag (Application->Terminate): set once, checked by nested loops.
void Terminate();
bool Terminated();
void ResetTerminated();

}  // namespace plat

#endif
