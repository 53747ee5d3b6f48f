/*
 * Checks where a port number leads, which is a character device, a spooler command or nowhere, and
 * how writing there ends. The tests aim ports at pseudo-terminals, fifos, plain files or missing
 * paths, open a TextStream through openPortStream, write to it, and end it with closeText or
 * finishText. The port devices and time-outs outlive a single test, so the fixture resets both
 * before and after the test body. The last test leaves ports aside and checks fileExists against
 * the access mode, which the fixture does not reset.
 */
#include "platform/ports.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include <gtest/gtest.h>

#include "platform/spooler.h"
#include "support/fixture.h"
#include "support/test_hooks.h"

namespace tvx {
namespace {

using test::Environment;
using test::StandInPrinter;
using test::StandInSpooler;
using test::TempDir;

// A port by its number; numbers outside 0..7 stand for values outside the table.
PrinterPort port(int number) { return static_cast<PrinterPort>(number); }

// Leaves the port table and time-outs as the program finds them.
struct Ports : ::testing::Test {
    void SetUp() override {
        resetPortDevices();
        restorePortTimeouts();
    }
    // Runs even after a failed ASSERT has left the test body early, so a changed device or
    // time-out does not reach the next test.
    void TearDown() override {
        resetPortDevices();
        restorePortTimeouts();
    }
};

TEST_F(Ports, NamesInTableOrder) {
    const char* expected[] = {"NONE", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3", "COM4"};
    // PortCount leaves out NONE, so the loop includes it as the last index: 0 to 7 for the eight
    // names.
    for (int p = 0; p <= PortCount; ++p) EXPECT_STREQ(portName(port(p)), expected[p]);
    EXPECT_STREQ(portName(port(-1)), "NONE");
    EXPECT_STREQ(portName(port(8)), "NONE");
}

TEST_F(Ports, PresentOnlyAsACharacterDevice) {
    TempDir tmp;
    std::string file = tmp.file("plain", "x");
    std::string fifo = tmp.host("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    StandInPrinter printer(1);
    EXPECT_TRUE(portPresent(port(1)));
    for (int p : {0, -1, 8}) EXPECT_FALSE(portPresent(port(p))) << p;
    setPortDevice(6, tmp.host("missing"));
    EXPECT_FALSE(portPresent(port(6)));  // COM3 not on this machine
    setPortDevice(6, file);
    EXPECT_FALSE(portPresent(port(6)));
    setPortDevice(6, fifo);
    EXPECT_FALSE(portPresent(port(6)));
    // The same fifo was refused a moment ago; the third argument is what lets something other than
    // a character device stand behind the port.
    setPortDevice(6, fifo, true);
    EXPECT_TRUE(portPresent(port(6)));
    TextStream s;
    setPortDevice(6, file);
    EXPECT_FALSE(openPortStream(port(6), s));  // a file behind a port is never written
    EXPECT_FALSE(openPortStream(port(0), s));
    // Still "x": the refused open neither emptied the file nor added to it.
    EXPECT_EQ(test::readHostFile(file), "x");
}

TEST_F(Ports, TimeoutsKeepTheirOrderAndMeaning) {
    // One element more than there are ports, so that a port number is its own index; element 0
    // stays unused.
    std::uint8_t found[PortCount + 1];
    for (int p = 1; p <= PortCount; ++p) found[p] = portTimeoutCount(p);
    // Has to come before setPortTimeouts, since the counts in found are what restorePortTimeouts
    // must bring back below.
    savePortTimeouts();
    setPortTimeouts(1);
    for (int p = 1; p <= PortCount; ++p) {
        EXPECT_EQ(portTimeoutCount(p), 1);
        EXPECT_EQ(portWriteTimeoutMs(p), 2000);
    }
    // The wait does not simply grow with the count: count 1 gives 2000 ms, but count 20 gives
    // 45000 ms, not 40000.
    setPortTimeouts(20);
    for (int p = 1; p <= PortCount; ++p) EXPECT_EQ(portWriteTimeoutMs(p), 45000);
    // The long wait still frees the program within the promised 90 seconds.
    EXPECT_LT(portWriteTimeoutMs(1), 90000);
    restorePortTimeouts();
    for (int p = 1; p <= PortCount; ++p) EXPECT_EQ(portTimeoutCount(p), found[p]);
    EXPECT_EQ(portTimeoutCount(0), 0);
    EXPECT_EQ(portTimeoutCount(8), 0);
}

TEST_F(Ports, PseudoTerminalAsLpt1ReceivesTheBytes) {
    StandInPrinter printer(1);
    setPortTimeouts(1);
    TextStream s;
    ASSERT_TRUE(openPortStream(port(1), s));
    EXPECT_TRUE(writeTextLine(s, ""));
    // The count changes while the stream is open, and the stream must go on working.
    setPortTimeouts(20);
    EXPECT_TRUE(writeTextLine(s, "          TOLVENIX data from:  C:\\A.TXT"));
    EXPECT_TRUE(writeTextByte(s, 0x0C));
    EXPECT_TRUE(flushText(s));
    EXPECT_TRUE(closeText(s));
    // An empty line is sent as CR LF alone, text gets CR LF after it, and the single byte 0x0C
    // goes out with nothing added.
    EXPECT_EQ(printer.received(), "\r\n          TOLVENIX data from:  C:\\A.TXT\r\n\x0c");
}

TEST_F(Ports, StalledPrinterFailsTheWriteWithinTheTimeout) {
    StandInPrinter printer(4);
    printer.stall();
    setPortTimeouts(1);
    TextStream s;
    ASSERT_TRUE(openPortStream(port(4), s));
    // Taken after the open, so that the time measured is the wait of the write alone.
    std::int64_t start = monotonicMs();
    EXPECT_FALSE(writeTextLine(s, ""));
    EXPECT_GE(monotonicMs() - start, portWriteTimeoutMs(4));  // it did wait for the device
    EXPECT_FALSE(writeTextLine(s, "later"));                    // a failed stream stays failed
    // The close reports the earlier failure too, so a caller that looks only at its result still
    // learns of it.
    EXPECT_FALSE(closeText(s));
}

TEST_F(Ports, FifoNobodyReads) {
    TempDir tmp;
    std::string fifo = tmp.host("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    setPortDevice(2, fifo, true);
    // Shortens the wait for count 1 from 2000 ms to 2000 / 20 = 100 ms, as the full pipe below has
    // to run into it.
    setPortTimeoutDivisor(20);
    setPortTimeouts(1);
    TextStream s;
    EXPECT_FALSE(openPortStream(port(2), s));  // no reader at all: the open fails at once

    // Without O_NONBLOCK this open would wait for a writer, and this same thread is the one that
    // opens the writing end next.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // a reader that never reads
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(openPortStream(port(2), s));
    std::string line(200, 'x');
    bool failed = false;
    // A line takes 202 bytes with its CR LF. A Linux pipe holds 65536 bytes by default, so it is
    // full after some 324 lines; the bound of 10000 only ends the loop if no write fails.
    for (int i = 0; i < 10000 && !failed; ++i) failed = !writeTextLine(s, line);
    EXPECT_TRUE(failed);
    closeText(s);

    // Opened while the reader is still there, because without one the open itself would fail, as
    // above, and the write would not be tested.
    ASSERT_TRUE(openPortStream(port(2), s));
    close(reader);                      // the reader goes away: no signal ends the program
    EXPECT_FALSE(writeTextLine(s, "x"));
    closeText(s);
}

TEST_F(Ports, ParallelPortsWithoutTheirDeviceGoToTheSpooler) {
    enum Device { NoDevice, CharacterDevice, PlainFile };
    struct Case {
        const char* name;
        const char* commands;  // on PATH: "lp", "lpr", "both" or ""
        int port;
        Device device;
        const char* lpt2;  // TOLVENIX_LPT2 (and LPT3); nullptr: unset
        PortKind kind;
        const char* spooler;  // the command's name
        const char* destination;
    } cases[] = {
        {"LPT1 to the default destination", "lp", 1, NoDevice, nullptr, PortKind::Spooler, "lp", ""},
        {"lp before lpr", "both", 1, NoDevice, nullptr, PortKind::Spooler, "lp", ""},
        {"lpr alone", "lpr", 1, NoDevice, nullptr, PortKind::Spooler, "lpr", ""},
        {"LPT1 ignores TOLVENIX_LPT2", "lp", 1, NoDevice, "office", PortKind::Spooler, "lp", ""},
        {"LPT2 named", "lp", 2, NoDevice, "office", PortKind::Spooler, "lp", "office"},
        {"LPT3 named", "lpr", 3, NoDevice, "back room", PortKind::Spooler, "lpr", "back room"},
        {"LPT2 not named", "lp", 2, NoDevice, nullptr, PortKind::Missing, "", ""},
        {"LPT3 named empty", "lp", 3, NoDevice, "", PortKind::Missing, "", ""},
        {"no spooler", "", 1, NoDevice, nullptr, PortKind::Missing, "", ""},
        {"COM1 never spooled", "lp", 4, NoDevice, "office", PortKind::Missing, "", ""},
        {"the device first", "lp", 1, CharacterDevice, nullptr, PortKind::Device, "", ""},
        {"LPT2's device first", "lp", 2, CharacterDevice, "office", PortKind::Device, "", ""},
        {"a file where the device is", "lp", 1, PlainFile, nullptr, PortKind::Missing, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string commands = c.commands;
        StandInSpooler spooler(StandInSpooler::Behaviour::Records, commands == "lpr" ? "lpr" : "lp");
        // An empty script is enough: this test asks only for the route and opens no stream, so lpr
        // needs just to be found as executable.
        if (commands == "both") chmod(spooler.dir.file("bin/lpr", "#!/bin/sh\n").c_str(), 0755);
        if (commands.empty()) unlink(spooler.dir.host("bin/lp").c_str());
        // COM1 gets a path that does not exist, so a real serial device on the host cannot turn
        // its row into PortKind::Device.
        setPortDevice(4, spooler.dir.host("no-ttyS0"));
        // A plain file at the device's path also rules out the spooler: its row expects Missing
        // although lp is on PATH.
        if (c.device == PlainFile) setPortDevice(c.port, spooler.dir.file("lp-file", ""));
        std::unique_ptr<StandInPrinter> printer;
        if (c.device == CharacterDevice) printer = std::make_unique<StandInPrinter>(c.port);
        // Both variables get the same value, so the rows for LPT1 and COM1 show that neither port
        // takes a destination from them.
        Environment lpt2("TOLVENIX_LPT2", c.lpt2), lpt3("TOLVENIX_LPT3", c.lpt2);

        const PortRoute route = portRoute(port(c.port));
        EXPECT_EQ(route.kind, c.kind);
        // Present means that output has somewhere to go, so a port served by the spooler counts
        // although its device is missing.
        EXPECT_EQ(portPresent(port(c.port)), c.kind != PortKind::Missing);
        EXPECT_EQ(route.device.text(), printer ? printer->slavePath : "");
        EXPECT_EQ(route.spooler.text(), *c.spooler ? spooler.dir.host(std::string("bin/") + c.spooler) : "");
        EXPECT_EQ(route.destination, c.destination);
    }
}

TEST_F(Ports, OnlyAbsolutePathEntriesCount) {
    StandInSpooler spooler;
    // With one lp here and another in bin, each relative entry below would find a program if it
    // were searched; an empty entry conventionally means the working directory.
    spooler.dir.file("lp", "#!/bin/sh\n");
    chmod(spooler.dir.host("lp").c_str(), 0755);
    test::WorkingDirectory here(spooler.dir.path);
    for (const char* path : {"", ":", ".", "bin", "bin:.:"}) {
        Environment searched("PATH", path);
        EXPECT_TRUE(findSpooler().empty()) << path;
        EXPECT_FALSE(portPresent(port(1))) << path;
    }
    // The relative entry is passed over without ending the search, and the absolute one after it
    // is found.
    Environment searched("PATH", ("bin:" + spooler.dir.host("bin")).c_str());
    EXPECT_EQ(findSpooler().text(), spooler.dir.host("bin/lp"));
}

// The file name alone selects the options: /opt/lpr/bin/lp is treated as lp despite the lpr in its
// path. The destination is a word of its own, so "-office" stays the value of -P.
TEST_F(Ports, SpoolerArgumentsNameTheDestination) {
    struct {
        const char* spooler;
        const char* destination;
        std::vector<std::string> arguments;
    } cases[] = {
        {"/usr/bin/lp", "", {"-s"}},
        {"/usr/bin/lp", "office", {"-s", "-d", "office"}},
        {"/usr/bin/lpr", "", {}},
        {"/usr/bin/lpr", "-office", {"-P", "-office"}},
        {"/opt/lpr/bin/lp", "x", {"-s", "-d", "x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spoolerArguments(HostPath(c.spooler), c.destination), c.arguments) << c.spooler << " " << c.destination;
}

TEST_F(Ports, SpooledJobIsHandedOverWholeOnlyWhenFinished) {
    StandInSpooler spooler;
    Environment lpt2("TOLVENIX_LPT2", "office");
    setPortTimeouts(1);
    TextStream s;
    ASSERT_TRUE(openPortStream(port(2), s));
    EXPECT_TRUE(writeTextLine(s, ""));
    EXPECT_TRUE(writeTextLine(s, "  TOLVENIX data from:  C:\\A.TXT"));
    EXPECT_TRUE(writeTextByte(s, 0x0C));
    EXPECT_TRUE(flushText(s));
    // The flush before this succeeded without starting a job, so its result says nothing about the
    // spooler.
    EXPECT_TRUE(spooler.jobs().empty());  // nothing reaches the spooler before the end
    EXPECT_TRUE(finishText(s));
    EXPECT_EQ(s.fd, -1);
    ASSERT_EQ(spooler.jobs().size(), 1u);
    EXPECT_EQ(spooler.jobs()[0].arguments, "-s\n-d\noffice\n");
    EXPECT_EQ(spooler.jobs()[0].input, "\r\n  TOLVENIX data from:  C:\\A.TXT\r\n\x0c");

    // The stream can be opened again because finishText left its fd at -1.
    ASSERT_TRUE(openPortStream(port(1), s));  // closed instead of finished: the job is dropped
    EXPECT_TRUE(writeTextLine(s, "dropped"));
    closeText(s);
    EXPECT_EQ(spooler.jobs().size(), 1u);
}

TEST_F(Ports, SpoolerFailuresFailTheHandOver) {
    using B = StandInSpooler::Behaviour;
    for (B behaviour : StandInSpooler::Failing) {
        SCOPED_TRACE(static_cast<int>(behaviour));
        StandInSpooler spooler(behaviour);
        setPortTimeoutDivisor(100);  // count 20: 450 ms
        TextStream s;
        ASSERT_TRUE(openPortStream(port(1), s));
        // Succeeds with a failing spooler as well, since the command gets the job only in
        // finishText; that is where the error shows.
        EXPECT_TRUE(writeTextLine(s, "line"));
        const std::int64_t start = monotonicMs();
        EXPECT_FALSE(finishText(s));
        // The stream is closed on failure too, so the caller has nothing left to close.
        EXPECT_EQ(s.fd, -1);
        // This behaviour takes in the whole job before it fails, so the failure comes from the
        // command's result and not from lost input.
        if (behaviour == B::Fails) {
            ASSERT_EQ(spooler.jobs().size(), 1u);
            EXPECT_EQ(spooler.jobs()[0].input, "line\r\n");
        }
        if (behaviour == B::Hangs) {
            EXPECT_GE(monotonicMs() - start, portWriteTimeoutMs(1));  // it was given the time-out
            EXPECT_TRUE(spooler.hungProcessEnded());
        }
    }
}

// A name is found whatever its case, a directory is not a file, and a file without write
// permission exists under ReadOnly but not under ReadWrite.
TEST_F(Ports, FileExistsUnderTheAccessMode) {
    TempDir tmp;
    std::string root = test::programPathText(tmp.path) + "\\";
    tmp.file("rw.txt", "x");
    tmp.file("ro.txt", "x");
    chmod(tmp.host("ro.txt").c_str(), 0444);
    tmp.dir("sub");
    struct Case {
        const char* name;
        bool readOnly, readWrite;
    } cases[] = {
        {"rw.txt", true, true},           {"RW.TXT", true, true},
        {"ro.txt", true, false},          {"sub", false, false},
        {"nodir\\rw.txt", false, false},  {"missing.txt", false, false},
    };
    for (const Case& c : cases) {
        setAccessMode(AccessMode::ReadOnly);
        EXPECT_EQ(fileExists(hostPathOf(ProgramPath(root + c.name))), c.readOnly) << c.name;
        setAccessMode(AccessMode::ReadWrite);
        EXPECT_EQ(fileExists(hostPathOf(ProgramPath(root + c.name))), c.readWrite) << c.name;
    }
    // The fixture does not restore the access mode, so it is put back here for the tests that
    // follow.
    setAccessMode(AccessMode::ReadOnly);
}

}  // namespace
}  // namespace tvx
