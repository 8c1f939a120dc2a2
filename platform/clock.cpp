#include "platform/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/services.h"

namespace plat {

uint32_t SystemClock::Ticks() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(ms);
}

void SystemClock::WaitUntil(uint32_t deadline) {
    for (;;) {
        const uint32_t now = Ticks();
        if (TickReached(now, deadline) || Terminated()) return;
        // Slices of at most 100 ms, so a terminate request ends a long wait soon.
        const uint32_t left = std::min<uint32_t>(deadline - now, 100);
        if (!QCoreApplication::instance()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(left));
            continue;
        }
        // Sleep in a nested event loop: input and painting go on, and no CPU is spent meanwhile.
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void QtEventPump::ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void QtEventPump::Terminate() {
    terminated_ = true;
    if (QCoreApplication::instance()) QCoreApplication::quit();
}

Clock& CurrentClock() {
    static SystemClock system;
    Clock* installed = CurrentServices().clock;
    return installed ? *installed : system;
}

EventPump& Pump() {
    static QtEventPump qt;
    EventPump* installed = CurrentServices().pump;
    return installed ? *installed : qt;
}

}  // namespace plat
