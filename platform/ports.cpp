// Printer ports: device table, presence test, time-out counts and the file probe.
#include "platform/ports.h"

#include <sys/stat.h>

#include <cstring>

namespace tvx {

namespace {

const char* const PortNames[PortCount + 1] = {"NONE", "LPT1", "LPT2", "LPT3",
                                              "COM1", "COM2", "COM3", "COM4"};
const char* const PortDevices[PortCount + 1] = {"",           "/dev/lp0",   "/dev/lp1",
                                                "/dev/lp2",   "/dev/ttyS0", "/dev/ttyS1",
                                                "/dev/ttyS2", "/dev/ttyS3"};

class HostPortDevices final : public PortDeviceTable {
public:
    std::string devicePath(int printerPort) const override { return PortDevices[printerPort]; }
    bool allowsFifo(int) const override { return false; }
    int timeoutDivisor() const override { return 1; }
};
const HostPortDevices hostDevices;
// The process's one binding of the device table, set by a test at most.
const PortDeviceTable* devices = &hostDevices;

// The counts as the PC's firmware sets them at power-on: 20 for the parallel ports,
// 1 for the serial ones. Nothing else changes them on this machine.
std::uint8_t portTimeouts[PortCount] = {20, 20, 20, 1, 1, 1, 1};
std::uint8_t savedPortTimeouts[PortCount] = {20, 20, 20, 1, 1, 1, 1};

bool validPort(int printerPort) { return printerPort >= 1 && printerPort <= PortCount; }

bool usableDevice(const struct stat& st, bool allowFifo) {
    return S_ISCHR(st.st_mode) || (allowFifo && S_ISFIFO(st.st_mode));
}

}  // namespace

const char* portName(PrinterPort port) {
    const int printerPort = portNumber(port);
    return validPort(printerPort) ? PortNames[printerPort] : PortNames[0];
}

bool portPresent(PrinterPort port) {
    const int printerPort = portNumber(port);
    if (!validPort(printerPort)) return false;
    struct stat st;
    return stat(devices->devicePath(printerPort).c_str(), &st) == 0 &&
           usableDevice(st, devices->allowsFifo(printerPort));
}

bool openPortStream(PrinterPort port, TextStream& stream) {
    stream = TextStream{};
    if (!portPresent(port)) return false;
    const int printerPort = portNumber(port);
    if (!openDeviceStream(devices->devicePath(printerPort), printerPort, stream)) return false;
    struct stat st;
    if (fstat(stream.fd, &st) != 0 || !usableDevice(st, devices->allowsFifo(printerPort))) {
        closeText(stream);
        return false;
    }
    return true;
}

void savePortTimeouts() { std::memcpy(savedPortTimeouts, portTimeouts, sizeof portTimeouts); }

void setPortTimeouts(std::uint8_t count) { std::memset(portTimeouts, count, sizeof portTimeouts); }

void restorePortTimeouts() { std::memcpy(portTimeouts, savedPortTimeouts, sizeof portTimeouts); }

std::uint8_t portTimeoutCount(int printerPort) {
    return validPort(printerPort) ? portTimeouts[printerPort - 1] : 0;
}

int portWriteTimeoutMs(int printerPort) {
    int count = portTimeoutCount(printerPort);
    if (count == 0) return 0;
    // Linear through the two counts the program uses: 1 -> 2 s, 20 -> 45 s.
    int ms = 2000 + (count - 1) * 43000 / 19;
    return ms / devices->timeoutDivisor();
}

bool fileExists(const std::string& name) {
    FileHandle file;
    if (!openExisting(name, file)) return false;
    closeFile(file);
    return true;
}

void usePortDevices(const PortDeviceTable* table) { devices = table ? table : &hostDevices; }
const PortDeviceTable& hostPortDevices() { return hostDevices; }

}  // namespace tvx
