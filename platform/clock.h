// Milliseconds as an unsigned 32-bit tick count that wraps, waiting in the event loop until a
// deadline, and the event pump with its terminate flag that every nested loop checks.
#ifndef PLATFORM_CLOCK_H
#define PLATFORM_CLOCK_H

#include <cstdint>

namespace plat {

// True when tick a comes at or after tick b, across the wrap of the 32-bit count.
constexpr bool TickReached(uint32_t now, uint32_t deadline) {
    return static_cast<uint32_t>(now - deadline) < 0x80000000u;
}

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t Ticks() = 0;
    // Returns once the tick count has reached deadline (or the program is ending), handling
    // the program's events meanwhile; it never spins.
    virtual void WaitUntil(uint32_t deadline) = 0;
};

class SystemClock : public Clock {
public:
    uint32_t Ticks() override;
    void WaitUntil(uint32_t deadline) override;
};

class EventPump {
public:
    virtual ~EventPump() = default;
    // Lets the application process pending events.
    virtual void ProcessMessages() = 0;
    // The terminate flag: set once, checked by nested loops.
    virtual void Terminate() = 0;
    virtual bool Terminated() const = 0;
    virtual void ResetTerminated() = 0;
};

class QtEventPump : public EventPump {
public:
    void ProcessMessages() override;
    void Terminate() override;
    bool Terminated() const override { return terminated_; }
    void ResetTerminated() override { terminated_ = false; }

private:
    bool terminated_ = false;
};

Clock& CurrentClock();
EventPump& Pump();

inline uint32_t GetTickCount() { return CurrentClock().Ticks(); }
inline void WaitUntil(uint32_t deadline) { CurrentClock().WaitUntil(deadline); }
inline void Sleep(uint32_t ms) { WaitUntil(GetTickCount() + ms); }
inline void ProcessMessages() { Pump().ProcessMessages(); }
inline void Terminate() { Pump().Terminate(); }
inline bool Terminated() { return Pump().Terminated(); }
inline void ResetTerminated() { Pump().ResetTerminated(); }

}  // namespace plat

#endif
