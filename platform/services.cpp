#include "platform/services.h"

#include <chrono>
#include <ctime>

namespace plat {

namespace {
DateTimeSource* g_dateTime = nullptr;
RandomSource* g_random = nullptr;

LocalDateTime MakeDateTime(int year, int month, int day, int hour, int minute, int second) {
    LocalDateTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.weekday = WeekdayOf(year, month, day);
    return t;
}
}  // namespace

int WeekdayOf(int year, int month, int day) {
    using namespace std::chrono;
    const sys_days days{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                        std::chrono::day{static_cast<unsigned>(day)}};
    return static_cast<int>(weekday{days}.c_encoding());
}

LocalDateTime SystemDateTime::Now() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    LocalDateTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.weekday = tm.tm_wday;
    return t;
}

FixedDateTime::FixedDateTime(int year, int month, int day, int hour, int minute, int second)
    : now_(MakeDateTime(year, month, day, hour, minute, second)) {
    SetDateTimeSource(this);
}

FixedDateTime::~FixedDateTime() {
    if (g_dateTime == this) SetDateTimeSource(nullptr);
}

void FixedDateTime::Set(int year, int month, int day, int hour, int minute, int second) {
    now_ = MakeDateTime(year, month, day, hour, minute, second);
}

DateTimeSource& CurrentDateTime() {
    static SystemDateTime system;
    return g_dateTime ? *g_dateTime : system;
}

void SetDateTimeSource(DateTimeSource* source) { g_dateTime = source; }

int32_t RandomSource::Below(int32_t bound) {
    if (bound <= 0) return 0;
    const uint32_t n = static_cast<uint32_t>(bound);
    // Reject the top slice that does not fill a whole bucket, so every value is equally likely.
    const uint32_t limit = UINT32_MAX - UINT32_MAX % n;
    uint32_t r = Next();
    while (r >= limit) r = Next();
    return static_cast<int32_t>(r % n);
}

SystemRandom::SystemRandom() : engine_(std::random_device{}()) {}

SeededRandom::SeededRandom(uint32_t seed) : engine_(seed) { SetRandomSource(this); }

SeededRandom::~SeededRandom() {
    if (g_random == this) SetRandomSource(nullptr);
}

RandomSource& CurrentRandom() {
    static SystemRandom system;
    return g_random ? *g_random : system;
}

void SetRandomSource(RandomSource* source) { g_random = source; }

}  // namespace plat
