// Printer ports on this machine: LPT1-LPT3 are /dev/lp0-/dev/lp2, COM1-COM4 are
// /dev/ttyS0-/dev/ttyS3. The PC's time-out counts live on as a table of seven counts,
// LPT1-LPT3 then COM1-COM4, from which each port's write time-out is derived.
#pragma once
#include <cstdint>
#include <string>

#include "platform/host.h"

namespace tvx {

constexpr int PortCount = 7;  // printer ports 1..7; 0 is NONE

// "NONE", "LPT1" .. "LPT3", "COM1" .. "COM4"; "NONE" for anything outside 1..7.
const char* portName(int printerPort);

// The port is 1..7 and its device exists as a character device.
bool portPresent(int printerPort);

// Open the port's device for output (never append); false when it is not present or
// cannot be opened. Writes then wait at most the port's write time-out.
bool openPortStream(int printerPort, TextStream& stream);

void savePortTimeouts();                    // once at start: the counts as found
void setPortTimeouts(std::uint8_t count);   // all seven counts
void restorePortTimeouts();                 // the counts as found at start
std::uint8_t portTimeoutCount(int printerPort);  // 0 outside 1..7

// The write time-out in force for a port: count 1 about 2 s, count 20 about 45 s.
int portWriteTimeoutMs(int printerPort);

// Open the name as an existing file under the access mode and close it again at once.
bool fileExists(const std::string& name);

// ---- For tests only: stand-in devices and short time-outs ---------------------
// Point a port at another device (a pseudo-terminal's slave, or a FIFO when allowFifo).
void setPortDevice(int printerPort, const std::string& hostPath, bool allowFifo = false);
void resetPortDevices();                    // back to /dev/lp* and /dev/ttyS*
void setPortTimeoutDivisor(int divisor);    // time-outs divided by this (1 = real)

}  // namespace tvx
