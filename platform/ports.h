// Printer ports on this machine: LPT1-LPT3 are /dev/lp0-/dev/lp2, COM1-COM4 are
// /dev/ttyS0-/dev/ttyS3. An LPT port whose device does not exist prints through the
// system's spooler instead (platform/spooler.h): LPT1 to its default destination, LPT2
// and LPT3 to the destinations named by TOLVENIX_LPT2 and TOLVENIX_LPT3. The PC's
// time-out counts live on as a table of seven counts, LPT1-LPT3 then COM1-COM4, from
// which each port's write time-out is derived.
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

enum class PortKind { Missing, Device, Spooler };

// Where a port's output goes on this machine.
struct PortRoute {
    PortKind kind = PortKind::Missing;
    HostPath device;          // Device: the device's host path
    HostPath spooler;         // Spooler: the full path of lp or lpr
    std::string destination;  // Spooler: the destination; empty for its default one
};
// Device: the port is 1..7 and its device exists as a character device. Spooler: LPT1-
// LPT3 whose device does not exist, with a spooler on PATH and, for LPT2 and LPT3, a
// destination named. Missing otherwise.
PortRoute portRoute(PrinterPort printerPort);
bool portPresent(PrinterPort printerPort);  // the route is not Missing

// Open the port for output: its device (never append), where writes then wait at most
// the port's write time-out; or, for the spooler, a job collected in memory. False when
// the port is not present or cannot be opened. Closing the stream with closeText drops
// a collected job: only finishText hands it over.
bool openPortStream(PrinterPort printerPort, TextStream& stream);

// Closes a stream whose sending is complete. A spooled job is handed to the spooler as
// one job first, and the answer is false when the spooler fails, cannot be started or
// does not finish within the port's write time-out; a device's or a disk file's close
// is not reported.
bool finishText(TextStream& stream);

void savePortTimeouts();                    // once at start: the counts as found
void setPortTimeouts(std::uint8_t count);   // all seven counts
void restorePortTimeouts();                 // the counts as found at start
std::uint8_t portTimeoutCount(int printerPort);  // by port number; 0 outside 1..7

// The write time-out in force for a port (by number): count 1 about 2 s, count 20 about 45 s.
int portWriteTimeoutMs(int printerPort);

// Open the file as an existing file under the access mode and close it again at once.
bool fileExists(const HostPath& hostPath);

// Where the ports' devices are and how their time-outs are scaled. The host's table
// (/dev/lp0.., /dev/ttyS0..) unless another is given: tests point ports at stand-in
// devices and shorten the waits.
class PortDeviceTable {
public:
    virtual ~PortDeviceTable() = default;
    virtual HostPath devicePath(int printerPort) const = 0;  // 1..7
    virtual bool allowsFifo(int printerPort) const = 0;        // a FIFO counts as a device
    virtual int timeoutDivisor() const = 0;                     // 1: the real time-outs
};
void usePortDevices(const PortDeviceTable* table);  // nullptr: the host's table
const PortDeviceTable& hostPortDevices();

}  // namespace tvx
