// xterm's SGR mouse reports (ESC [ < button ; column ; row M, with m for a release) and
// the rule that makes two clicks a double click. Pure: the time is passed in.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/keys.h"

namespace tvx {

// Asked of the terminal while the program runs: reports of presses and releases (1000)
// in the SGR form (1006), which has no limit on the column and row.
constexpr const char* MouseModeOn = "\x1b[?1000h\x1b[?1006h";
constexpr const char* MouseModeOff = "\x1b[?1006l\x1b[?1000l";

// No report is longer (ESC [ < 3 digits ; 5 digits ; 5 digits M is 19 bytes).
constexpr std::size_t MouseReportMax = 32;

struct MouseReport {
    int button = 0;        // the report's button number, modifier bits included
    bool release = false;  // ended by m
    MouseCell cell;
};

enum class MouseScan {
    NotReport,   // the bytes do not begin a report
    Unfinished,  // a report's first bytes, every one of them: more may complete it
    Complete,    // a report, well formed or not, used bytes long
};

struct MouseScanResult {
    MouseScan scan = MouseScan::NotReport;
    std::size_t used = 0;  // Complete: the report's bytes
    bool valid = false;    // Complete: three numbers, column and row from 1, M or m
    MouseReport report;
};

// Looks at the front of data[0..length): ESC [ < numbers and ';', then the final byte.
// A byte out of place ends the report there, as a malformed one (the byte is left).
MouseScanResult scanMouseReport(const std::uint8_t* data, std::size_t length);

// The older form that terminals knowing mode 1000 but not 1006 send: ESC [ M and three
// bytes, 32 + the button, 32 + the column, 32 + the row (from 1). Never Unfinished once
// its three bytes are there; Complete and not valid where a byte is out of range.
MouseScanResult scanLegacyMouseReport(const std::uint8_t* data, std::size_t length);

// The key a well-formed report gives: the wheel, a press of the left button (KeyClick),
// or KeyNone for what the program does not use (releases, motion, the other buttons).
int mouseReportKey(const MouseReport& report);

// Two presses of the left button on the same cell within DoubleClickMs are a double
// click; a third press starts anew.
constexpr int DoubleClickMs = 400;
struct ClickTracker {
    bool armed = false;  // a single click may still become a double one
    std::int64_t at = 0;
    MouseCell cell;
};
// KeyClick or KeyDoubleClick for a press at cell at nowMs.
int clickKey(ClickTracker& tracker, MouseCell cell, std::int64_t nowMs);
// Any other key between two clicks keeps them apart.
void forgetClick(ClickTracker& tracker);

}  // namespace tvx
