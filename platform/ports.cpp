// Printer ports: device table, routes to a device or the spooler, time-out counts and
// the file probe.
#include "platform/ports.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/config.h"
#include "platform/spooler.h"

namespace tvx {

namespace {

// Indexed by port number, with entry 0 as the name for any number out of range.
const char* const PortNames[PortCount + 1] = {"NONE", "LPT1", "LPT2", "LPT3",
                                              "COM1", "COM2", "COM3", "COM4"};
const char* const PortDevices[PortCount + 1] = {"",           "/dev/lp0",   "/dev/lp1",
                                                "/dev/lp2",   "/dev/ttyS0", "/dev/ttyS1",
                                                "/dev/ttyS2", "/dev/ttyS3"};

class HostPortDevices final : public PortDeviceTable {
public:
    HostPath devicePath(int printerPort) const override { return HostPath(PortDevices[printerPort]); }
    bool allowsFifo(int) const override { return false; }
    int timeoutDivisor() const override { return 1; }
};
const HostPortDevices hostDevices;

// Looked up at each call, so a table set by usePortDevices takes effect at once.
const PortDeviceTable& devices() { return hostConfig.portDevices ? *hostConfig.portDevices : hostDevices; }

bool validPort(int printerPort) { return printerPort >= 1 && printerPort <= PortCount; }

// A regular file that happens to bear a device's name is refused, so print output does not end up
// in it.
bool usableDevice(const struct stat& st, bool allowFifo) {
    return S_ISCHR(st.st_mode) || (allowFifo && S_ISFIFO(st.st_mode));
}

constexpr int LastParallelPort = 3;

// The spooler and destination an LPT port prints to; no spooler when there is none.
void spoolerRoute(int printerPort, PortRoute& route) {
    // The COM ports leave here with the route unchanged, so they have no spooler to fall back on.
    if (printerPort < 1 || printerPort > LastParallelPort) return;
    if (printerPort > 1) {
        const char* const Variables[] = {"", "", "TOLVENIX_LPT2", "TOLVENIX_LPT3"};
        const char* named = std::getenv(Variables[printerPort]);
        // LPT2 and LPT3 reach the spooler only when their variable names a destination; an empty
        // value counts as unset. LPT1 leaves the destination as it was.
        if (named == nullptr || *named == '\0') return;
        route.destination = named;
    }
    route.spooler = findSpooler();
}

}  // namespace

const char* portName(PrinterPort port) {
    const int printerPort = portNumber(port);
    return validPort(printerPort) ? PortNames[printerPort] : PortNames[0];
}

// Tries the device first and turns to the spooler only when the device's path does not exist.
// Nothing is remembered, so each call sees the devices and environment as they are then.
PortRoute portRoute(PrinterPort port) {
    PortRoute route;
    const int printerPort = portNumber(port);
    if (!validPort(printerPort)) return route;
    const HostPath device = devices().devicePath(printerPort);
    struct stat st;
    if (stat(device.c_str(), &st) == 0) {
        if (usableDevice(st, devices().allowsFifo(printerPort))) {
            route.kind = PortKind::Device;
            route.device = device;
        }
        return route;
    }
    // Other errors, such as a refused permission, do not show that the device is absent, so the
    // job is not sent to a spooler instead.
    if (errno != ENOENT && errno != ENOTDIR) return route;
    spoolerRoute(printerPort, route);
    if (!route.spooler.empty()) route.kind = PortKind::Spooler;
    return route;
}

bool portPresent(PrinterPort port) { return portRoute(port).kind != PortKind::Missing; }

bool openPortStream(PrinterPort port, TextStream& stream) {
    stream = TextStream{};
    const int printerPort = portNumber(port);
    const PortRoute route = portRoute(port);
    if (route.kind == PortKind::Spooler) {
        // The job stays in memory until it is complete; cancelled, it simply goes away.
        stream.fd = memfd_create("tolvenix-print-job", MFD_CLOEXEC);
        if (stream.fd < 0) return false;
        stream.port = printerPort;
        stream.spooled = true;
        return true;
    }
    if (route.kind != PortKind::Device) return false;
    if (!openDeviceStream(route.device, printerPort, stream)) return false;
    struct stat st;
    // The type is checked again on the open descriptor, because the path may have come to name
    // something else since portRoute looked at it.
    if (fstat(stream.fd, &st) != 0 || !usableDevice(st, devices().allowsFifo(printerPort))) {
        closeText(stream);
        return false;
    }
    return true;
}

// Ends a stream: a plain one is just closed, while a spooled one is first handed to the spooler.
// The route is worked out anew here, so the environment at this moment decides the destination,
// not the one at opening.
bool finishText(TextStream& stream) {
    if (!stream.spooled) return closeText(stream);
    const int port = stream.port;
    PortRoute route;
    spoolerRoute(port, route);
    // The conditions run in order, so a job with a failed write never reaches the spooler. The
    // rewind is needed because writing leaves the offset at the end of the job.
    bool done = !stream.failed && !route.spooler.empty() && lseek(stream.fd, 0, SEEK_SET) == 0 &&
                runSpooler(route.spooler, spoolerArguments(route.spooler, route.destination), stream.fd,
                           portWriteTimeoutMs(port));
    // closeText stands first so that the stream is closed even when the job has failed.
    return closeText(stream) && done;
}

// There is one saved set, so a second save before the restore replaces the first.
void savePortTimeouts() {
    std::memcpy(hostConfig.savedPortTimeouts, hostConfig.portTimeouts, sizeof hostConfig.portTimeouts);
}

void setPortTimeouts(std::uint8_t count) {
    std::memset(hostConfig.portTimeouts, count, sizeof hostConfig.portTimeouts);
}

void restorePortTimeouts() {
    std::memcpy(hostConfig.portTimeouts, hostConfig.savedPortTimeouts, sizeof hostConfig.portTimeouts);
}

std::uint8_t portTimeoutCount(int printerPort) {
    // Ports count from 1 and the array from 0; a number out of range gives 0, the same as a count
    // of zero.
    return validPort(printerPort) ? hostConfig.portTimeouts[printerPort - 1] : 0;
}

int portWriteTimeoutMs(int printerPort) {
    int count = portTimeoutCount(printerPort);
    if (count == 0) return 0;
    // Linear through the two counts the program uses: 1 -> 2 s, 20 -> 45 s.
    int ms = 2000 + (count - 1) * 43000 / 19;
    // Multiplying before dividing keeps the precision: count 10 gives 2000 + 387000 / 19 = 22368
    // ms. Even count 255 stays well within an int.
    return ms / devices().timeoutDivisor();
}

// Existence is tested by opening, so a file that is there but cannot be opened counts as missing.
bool fileExists(const HostPath& hostPath) {
    FileHandle file;
    if (hostPath.empty() || !openExisting(hostPath, file)) return false;
    closeFile(file);
    return true;
}

// Only the pointer is kept, so the table must outlive its use; null brings back the host's own
// devices.
void usePortDevices(const PortDeviceTable* table) { hostConfig.portDevices = table; }
const PortDeviceTable& hostPortDevices() { return hostDevices; }

}  // namespace tvx
