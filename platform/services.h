// The local date and time and the pseudo-random source, each a small service with a real
// implementation and a test double that installs itself (like FakeClock in clock.h).
#ifndef PLATFORM_SERVICES_H
#define PLATFORM_SERVICES_H

#include <cstdint>
#include <random>

namespace plat {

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

// Test double: always the same moment until a test sets another; the weekday follows the date.
class FixedDateTime : public DateTimeSource {
public:
    FixedDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    ~FixedDateTime() override;
    FixedDateTime(const FixedDateTime&) = delete;
    FixedDateTime& operator=(const FixedDateTime&) = delete;
    LocalDateTime Now() override { return now_; }
    void Set(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

private:
    LocalDateTime now_;
};

DateTimeSource& CurrentDateTime();
void SetDateTimeSource(DateTimeSource* source);  // nullptr restores the system one
inline LocalDateTime Now() { return CurrentDateTime().Now(); }

// 0 Sunday … 6 Saturday for a date of the proleptic Gregorian calendar.
int WeekdayOf(int year, int month, int day);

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

// Test double: the same seed gives the same sequence.
class SeededRandom : public RandomSource {
public:
    explicit SeededRandom(uint32_t seed);
    ~SeededRandom() override;
    SeededRandom(const SeededRandom&) = delete;
    SeededRandom& operator=(const SeededRandom&) = delete;
    uint32_t Next() override { return static_cast<uint32_t>(engine_()); }

private:
    std::mt19937 engine_;
};

RandomSource& CurrentRandom();
void SetRandomSource(RandomSource* source);  // nullptr restores the system one
inline int32_t Random(int32_t bound) { return CurrentRandom().Below(bound); }

}  // namespace plat

#endif
