/*
 * Keeps one process-wide service bundle and answers date and random requests through it, using a
 * real implementation for any entry left null. The bundle is a function-local static, so it exists
 * before the first install and every caller sees the same object.
 */
#include "platform/services.h"

#include <chrono>
#include <climits>
#include <ctime>

namespace plat {

Services& CurrentServices() {
    static Services installed;
    return installed;
}

// Replaces the whole bundle, including any entry a live ServiceGuard has set.
void InstallServices(const Services& services) { CurrentServices() = services; }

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
    // tm counts years from 1900 and months from 0, so tm_mon 0 becomes month 1.
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.weekday = tm.tm_wday;
    return t;
}

DateTimeSource& CurrentDateTime() {
    static SystemDateTime system;
    DateTimeSource* installed = CurrentServices().date;
    return installed ? *installed : system;
}

int32_t RandomSource::Below(int32_t bound) {
    if (bound <= 0) return 0;
    const uint32_t n = static_cast<uint32_t>(bound);
    // Reject the top slice that does not fill a whole bucket, so every value is equally likely.
    const uint32_t limit = UINT32_MAX - UINT32_MAX % n;
    // With bound 10, UINT32_MAX % 10 is 5, so limit is 4294967290 and the six draws from there up
    // are redrawn, leaving 429496729 draws for each result.
    uint32_t r = Next();
    while (r >= limit) r = Next();
    return static_cast<int32_t>(r % n);
}

SystemRandom::SystemRandom() : engine_(std::random_device{}()) {}

RandomSource& CurrentRandom() {
    static SystemRandom system;
    RandomSource* installed = CurrentServices().random;
    return installed ? *installed : system;
}

}  // namespace plat
