// Printer ports on this machine: LPT1-LPT3 are /dev/lp0-/dev/lp2, COM1-COM4 are
// /dev/ttyS0-/dev/ttyS3. The PC's time-out counts live on as a table of seven counts,
// LPT1-LPT3 then COM1-COM4, from which each port's write time-out is derived.
#pragma once
#include <cstdint>
#include <string>

#include "platform/host.h"

namespace tvx {

constexpr int PortCount = 7;  // printer ports 1..7; 0 is NONE

enum class PrinterPort : std::uint8_t { None, Lpt1, Lpt2, Lpt3, Com1, Com2, Com3, Com4 };
// The port's number: 1..7, 0 for NONE.
constexpr int portNumber(PrinterPort port) { return static_cast<int>(port); }

// "NONE", "LPT1" .. "LPT3", "COM1" .. "COM4"; "NONE" for anything outside 1..7.
const char* portName(PrinterPort printerPort);

// The port is 1..7 and its device exists as a character device.
bool portPresent(PrinterPort printerPort);

// Open the port's device for output (never append); false when it is not present or
// cannot be opened. Writes then wait at most the port's write time-out.
bool openPortStream(PrinterPort printerPort, TextStream& stream);

void savePortTimeouts();                    // once at start: the counts as found
void setPortTimeouts(std::uint8_t count);   // all seven counts
void restorePortTimeouts();                 // the counts as found at start
std::uint8_t portTimeoutCount(int printerPort);  // by port number; 0 outside 1..7

// The write time-out in force for a port (by number): count 1 about 2 s, count 20 about 45 s.
int portWriteTimeoutMs(int printerPort);

// Open the name as an existing file under the access mode and close it again at once.
bool fileExists(const std::string& name);

// Where the ports' devices are and how their time-outs are scaled. The host's table
// (/dev/lp0.., /dev/ttyS0..) unless another is given: tests point ports at stand-in
// devices and shorten the waits.
class PortDeviceTable {
public:
    virtual ~PortDeviceTable() = default;
    virtual std::string devicePath(int printerPort) const = 0;  // 1..7
    virtual bool allowsFifo(int printerPort) const = 0;        // a FIFO counts as a device
    virtual int timeoutDivisor() const = 0;                     // 1: the real time-outs
};
void usePortDevices(const PortDeviceTable* table);  // nullptr: the host's table
const PortDeviceTable& hostPortDevices();

}  // namespace tvx
