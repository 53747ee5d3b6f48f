// The clock: the time of day to the hundredth, waits, and a monotonic count for time-outs.
// All of it goes through one Clock, the host's unless another is given (tests freeze the
// time of day with one).
#pragma once
#include <cstdint>

namespace tvx {

struct TimeOfDay {
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimeOfDay timeOfDay() = 0;
    virtual void sleepMs(int milliseconds) = 0;
    virtual std::int64_t monotonicMs() = 0;
};

// The clock every call below uses from now on; nullptr: the host's.
void useClock(Clock* clock);

// The host's clock itself, for a clock that builds on it.
Clock& hostClock();

TimeOfDay timeOfDay();
void sleepMs(int milliseconds);
std::int64_t monotonicMs();

}  // namespace tvx
