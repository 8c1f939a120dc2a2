// The process-wide services (clock and event pump, dialogs, display, random numbers, the
// calendar, the settings store, the process starter, media) as one bundle. Programs install
// the real bundle at start; tests replace single services through ServiceGuard, which puts
// back exactly what it replaced when it ends. A service left unset falls back to its real one.
#ifndef PLATFORM_SERVICES_H
#define PLATFORM_SERVICES_H

#include <cstdint>
#include <random>

namespace plat {

class Clock;
class EventPump;
class DialogService;
class DisplayService;
class RandomSource;
class DateTimeSource;
class SettingsStore;
class ProcessStarter;
class MediaService;

struct Services {
    Clock* clock = nullptr;
    EventPump* pump = nullptr;
    DialogService* dialogs = nullptr;
    DisplayService* display = nullptr;
    RandomSource* random = nullptr;
    DateTimeSource* date = nullptr;
    SettingsStore* settings = nullptr;
    ProcessStarter* process = nullptr;
    MediaService* media = nullptr;
};

// The bundle in force (entries may be null: then the real service is used).
Services& CurrentServices();
void InstallServices(const Services& services);

// Installs one service for the guard's lifetime and restores the one it replaced.
// Guards of one service nest; guards of different services may end in any order.
template <class Service>
class ServiceGuard {
public:
    ServiceGuard(Service* Services::*slot, Service* replacement)
        : slot_(slot), previous_(CurrentServices().*slot) {
        CurrentServices().*slot_ = replacement;
    }
    ~ServiceGuard() { CurrentServices().*slot_ = previous_; }
    ServiceGuard(const ServiceGuard&) = delete;
    ServiceGuard& operator=(const ServiceGuard&) = delete;

private:
    Service* Services::*slot_;
    Service* previous_;
};

// A moment of the local calendar. weekday: 0 Sunday … 6 Saturday.
struct LocalDateTime {
    int year = 0;
    int month = 0;   // 1-12
    int day = 0;     // 1-31
    int hour = 0;    // 0-23
    int minute = 0;
    int second = 0;
    int weekday = 0;
};

class DateTimeSource {
public:
    virtual ~DateTimeSource() = default;
    virtual LocalDateTime Now() = 0;
};

class SystemDateTime : public DateTimeSource {
public:
    LocalDateTime Now() override;
};

DateTimeSource& CurrentDateTime();
inline LocalDateTime Now() { return CurrentDateTime().Now(); }

// 0 Sunday … 6 Saturday for a date of the proleptic Gregorian calendar.
int WeekdayOf(int year, int month, int day);
LocalDateTime MakeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual uint32_t Next() = 0;
    // Uniform in 0 … bound − 1; 0 when bound is 0 or less.
    int32_t Below(int32_t bound);
};

// Seeded once from the system's entropy source.
class SystemRandom : public RandomSource {
public:
    SystemRandom();
    uint32_t Next() override { return static_cast<uint32_t>(engine_()); }

private:
    std::mt19937 engine_;
};

RandomSource& CurrentRandom();
inline int32_t Random(int32_t bound) { return CurrentRandom().Below(bound); }

}  // namespace plat

#endif
