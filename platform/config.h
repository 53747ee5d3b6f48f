// The host configuration: all that the platform layer keeps for the whole process, in one
// record, field by field below. Everything above the platform is passed its state; this is
// what stands for the machine itself (its clock, its ports and their firmware counts, the
// operating system's file access mode). It is changed only through the functions named at
// each field: the program at start, a test to stand in for the machine.
//
// Not here, because signal handlers must reach them and they hold the terminal or a file
// being written, not a setting: the terminal's saved modes (platform/terminal.cpp) and the
// name of a replacement copy not yet renamed (platform/host_replace.cpp).
#pragma once
#include <cstdint>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/ports.h"

namespace tvx {

struct HostConfig {
    // The time of day, the waits and the monotonic count (useClock); nullptr: the host's.
    Clock* clock = nullptr;
    // Where the printer ports LPT1..COM4 lead (usePortDevices); nullptr: the host's devices.
    const PortDeviceTable* portDevices = nullptr;
    // Each port's write time-out count, as the PC's firmware kept it: 20 for the parallel
    // ports and 1 for the serial ones at power-on (setPortTimeouts); and the counts recorded
    // at start, put back after every sending (savePortTimeouts, restorePortTimeouts).
    std::uint8_t portTimeouts[PortCount] = {20, 20, 20, 1, 1, 1, 1};
    std::uint8_t savedPortTimeouts[PortCount] = {20, 20, 20, 1, 1, 1, 1};
    // How an existing file is opened (setAccessMode): read only, but around the program's
    // own writes.
    AccessMode accessMode = AccessMode::ReadOnly;
    // Called once the copy that replaces a file has been created, before it is filled
    // (setCopyCreatedHook; a test ends the process there).
    void (*copyCreatedHook)() = nullptr;
};

// The process's one host configuration.
extern HostConfig hostConfig;

}  // namespace tvx
