/*
 * Sends the free functions timeOfDay, sleepMs and monotonicMs to the clock that hostConfig.clock
 * points at, or to the host's when it is null. The pointer is looked up on every call, so useClock
 * takes effect at the next one; the clock given is not owned here and must outlive its use.
 */
#include "platform/clock.h"

#include <cerrno>
#include <ctime>

#include "platform/config.h"

namespace tvx {

namespace {

class HostClock final : public Clock {
public:
    TimeOfDay timeOfDay() override {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        std::tm local;
        time_t seconds = now.tv_sec;
        localtime_r(&seconds, &local);
        TimeOfDay t;
        t.hour = local.tm_hour;
        t.minute = local.tm_min;
        t.second = local.tm_sec;
        // Whole hundredths, rounded down: 987654321 ns gives 98, so the result stays within 0 to
        // 99.
        t.hundredths = static_cast<int>(now.tv_nsec / 10000000);
        return t;
    }
    void sleepMs(int milliseconds) override {
        if (milliseconds <= 0) return;
        timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
        // An interrupted nanosleep writes the unslept time back into left, so the loop waits out
        // the remainder, not the full time again.
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }
    std::int64_t monotonicMs() override {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
    }
};

HostClock theHostClock;  // stateless: the host's clock is the process's own

Clock& clockInUse() { return hostConfig.clock ? *hostConfig.clock : theHostClock; }

}  // namespace

void useClock(Clock* c) { hostConfig.clock = c; }
Clock& hostClock() { return theHostClock; }

TimeOfDay timeOfDay() { return clockInUse().timeOfDay(); }
void sleepMs(int milliseconds) { clockInUse().sleepMs(milliseconds); }
std::int64_t monotonicMs() { return clockInUse().monotonicMs(); }

}  // namespace tvx
