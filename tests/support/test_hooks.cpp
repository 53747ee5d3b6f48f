/*
 * Puts two static objects in place of the host's clock and printer port table, and tests steer
 * them through the free functions at the end. Sleeps move the fake time of day without waiting.
 * The port table starts with the host's paths and keeps its changes until resetPortDevices, which
 * resetHostState does not call.
 */
#include "support/test_hooks.h"

#include "platform/host.h"
#include "platform/ports.h"

namespace tvx {

namespace {

constexpr std::int64_t MsPerDay = 86400000;

class FakeClock final : public Clock {
public:
    std::int64_t msOfDay = 0;
    std::int64_t advanceMs = 0;
    TimeOfDay timeOfDay() override {
        TimeOfDay t;
        t.hour = static_cast<int>(msOfDay / 3600000);
        t.minute = static_cast<int>(msOfDay / 60000 % 60);
        t.second = static_cast<int>(msOfDay / 1000 % 60);
        t.hundredths = static_cast<int>(msOfDay / 10 % 100);
        return t;
    }
    void sleepMs(int milliseconds) override {
        if (milliseconds <= 0) return;
        // Wraps at midnight: 23:59:59.500 plus 1000 ms gives 00:00:00.500.
        msOfDay = (msOfDay + milliseconds) % MsPerDay;
        // Neither wrapped nor cleared by useFakeClock, so monotonicMs does not step back at
        // midnight or at a new start.
        advanceMs += milliseconds;
    }
    std::int64_t monotonicMs() override { return hostClock().monotonicMs() + advanceMs; }
};

FakeClock fakeClock;

class StandInDevices final : public PortDeviceTable {
public:
    // Indexed by port number from 1; entry 0 stays unused.
    HostPath paths[PortCount + 1];
    bool fifo[PortCount + 1] = {};
    int divisor = 1;
    StandInDevices() { reset(); }
    void reset() {
        for (int p = 1; p <= PortCount; ++p) {
            paths[p] = hostPortDevices().devicePath(p);
            fifo[p] = false;
        }
        divisor = 1;
    }
    HostPath devicePath(int port) const override { return paths[port]; }
    bool allowsFifo(int port) const override { return fifo[port]; }
    int timeoutDivisor() const override { return divisor; }
};

StandInDevices standIns;

}  // namespace

void useFakeClock(bool on, TimeOfDay start) {
    if (!on) {
        useClock(nullptr);
        return;
    }
    fakeClock.msOfDay =
        (((start.hour * 60LL + start.minute) * 60 + start.second) * 1000 + start.hundredths * 10) % MsPerDay;
    useClock(&fakeClock);
}

void setPortDevice(int printerPort, const std::string& hostPath, bool allowFifo) {
    if (printerPort < 1 || printerPort > PortCount) return;
    standIns.paths[printerPort] = HostPath(hostPath);
    standIns.fifo[printerPort] = allowFifo;
    // Installs the whole table; ports not set since the last reset keep the host's path.
    usePortDevices(&standIns);
}

void resetPortDevices() {
    standIns.reset();
    usePortDevices(nullptr);
}

void resetHostState() {
    useFakeClock(true, TimeOfDay{10, 0, 0, 0});
    setAccessMode(AccessMode::ReadOnly);
}

void setPortTimeoutDivisor(int divisor) {
    // Zero or less becomes 1, so the divisor stays positive.
    standIns.divisor = divisor > 0 ? divisor : 1;
    usePortDevices(&standIns);
}

}  // namespace tvx
