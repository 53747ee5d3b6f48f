// The platform's test hooks: a frozen time of day, and stand-in devices for the printer
// ports with shortened time-outs.
#pragma once
#include <string>

#include "platform/clock.h"

namespace tvx {

// The time of day stands at start; sleeps advance it instead of waiting. monotonicMs
// moves on with real time plus every faked sleep, so loops that wait on it end either way.
// off: the host's clock again.
void useFakeClock(bool on, TimeOfDay start = {});

// Point a port (by number) at another device (a pseudo-terminal's slave, or a FIFO when allowFifo).
void setPortDevice(int printerPort, const std::string& hostPath, bool allowFifo = false);
void resetPortDevices();                  // back to /dev/lp* and /dev/ttyS*, real time-outs
void setPortTimeoutDivisor(int divisor);  // time-outs divided by this (1 = real)

// The host as every test starts with it: the fake clock at 10:00:00 and the read-only
// access mode.
void resetHostState();

}  // namespace tvx
