/*
 * Turns the bytes a terminal sends for the mouse into keys. Each scanner looks at the front of a
 * buffer and reports whether a mouse report starts there, needs more bytes or is complete, and how
 * many bytes it takes up. The scanners keep nothing between calls, so an unfinished report is
 * scanned again from its first byte once more has arrived. A valid report goes to mouseReportKey,
 * and the caller's ClickTracker lets clickKey tell a second press from a first.
 */
#include "platform/mouse.h"

namespace tvx {

namespace {

constexpr std::uint8_t Introducer[] = {0x1B, '[', '<'};
constexpr std::size_t IntroducerLength = sizeof Introducer;
constexpr int NumberLimit = 100000;  // beyond any terminal's size; larger values stay here

// Report button bits: 0-1 the button, 4 Shift, 8 Alt, 16 Ctrl, 32 motion, 64 wheel,
// 128 the buttons beyond the wheel.
constexpr int ModifierBits = 4 | 8 | 16;
constexpr int MotionBit = 32;

}  // namespace

MouseScanResult scanMouseReport(const std::uint8_t* data, std::size_t length) {
    MouseScanResult r;
    std::size_t i = 0;
    for (; i < IntroducerLength; ++i) {
        if (i == length) {
            r.scan = MouseScan::Unfinished;
            return r;
        }
        if (data[i] != Introducer[i]) return r;
    }
    int numbers[3] = {0, 0, 0};
    int count = 0;     // numbers begun
    bool digit = false;  // the current number has a digit
    bool wellFormed = true;
    for (;; ++i) {
        if (i == length) {
            // At the length limit the bytes count as complete though not valid, so an endless run
            // of digits is not waited on for ever.
            r.scan = i >= MouseReportMax ? MouseScan::Complete : MouseScan::Unfinished;
            r.used = i;
            return r;
        }
        if (i >= MouseReportMax) break;
        const std::uint8_t b = data[i];
        if (b >= '0' && b <= '9') {
            if (count == 0) count = 1;
            // The limit is tested before the multiplication, so a number stops growing at 999999
            // at most and cannot overflow. Digits of a fourth number are dropped, but count still
            // rises and makes the report invalid.
            if (count <= 3 && numbers[count - 1] < NumberLimit) numbers[count - 1] = numbers[count - 1] * 10 + (b - '0');
            digit = true;
        } else if (b == ';') {
            if (!digit) wellFormed = false;
            if (count == 0) count = 1;
            ++count;
            digit = false;
        } else if (b >= 0x30 && b <= 0x3F) {
            wellFormed = false;  // another parameter byte
        } else {
            break;
        }
    }
    r.scan = MouseScan::Complete;
    // Both ways out of the loop come after the length test, so data[i] is within the buffer here.
    if (i >= MouseReportMax || data[i] < 0x40 || data[i] > 0x7E) {
        r.used = i;  // broken off: what follows stands alone
        return r;
    }
    const std::uint8_t final = data[i];
    r.used = i + 1;
    r.valid = wellFormed && digit && count == 3 && (final == 'M' || final == 'm') && numbers[1] >= 1 &&
              numbers[2] >= 1;
    if (r.valid) {
        r.report.button = numbers[0];
        r.report.release = final == 'm';
        // Reports count from 1 and cells from 0: "ESC [ < 0 ; 10 ; 5 M" gives the cell {9, 4}.
        r.report.cell = {numbers[1] - 1, numbers[2] - 1};
    }
    return r;
}

MouseScanResult scanLegacyMouseReport(const std::uint8_t* data, std::size_t length) {
    constexpr std::uint8_t Start[] = {0x1B, '[', 'M'};
    constexpr std::size_t Length = sizeof Start + 3;
    MouseScanResult r;
    for (std::size_t i = 0; i < sizeof Start; ++i) {
        if (i == length) {
            r.scan = MouseScan::Unfinished;
            return r;
        }
        if (data[i] != Start[i]) return r;
    }
    if (length < Length) {
        r.scan = MouseScan::Unfinished;
        return r;
    }
    r.scan = MouseScan::Complete;
    r.used = Length;
    const int button = data[3] - 32, column = data[4] - 32, row = data[5] - 32;
    r.valid = button >= 0 && column >= 1 && row >= 1;
    if (!r.valid) return r;
    // Its release names no button (3): none of the program's keys either way.
    r.report.button = button;
    // Bit 64 is excluded because wheel numbers use the low bits as well: 67 has both set and is no
    // release.
    r.report.release = (button & 3) == 3 && !(button & 64);
    r.report.cell = {column - 1, row - 1};
    return r;
}

int mouseReportKey(const MouseReport& report) {
    // Modifiers are dropped first, so Ctrl with the left button (16) is still a click and Shift
    // with the wheel (68) still scrolls up.
    const int button = report.button & ~ModifierBits;
    if (report.release || (button & MotionBit)) return KeyNone;
    switch (button) {
    case 0: return KeyClick;
    case 64: return KeyWheelUp;
    case 65: return KeyWheelDown;
    default: return KeyNone;
    }
}

int clickKey(ClickTracker& tracker, MouseCell cell, std::int64_t nowMs) {
    // A clock that has gone backwards gives a negative difference, which counts as a new first
    // click.
    const bool twice = tracker.armed && tracker.cell == cell && nowMs - tracker.at >= 0 &&
                       nowMs - tracker.at <= DoubleClickMs;
    if (twice) {
        tracker.armed = false;
        return KeyDoubleClick;
    }
    // A press too late or on another cell becomes the first of a new pair: on one cell, presses at
    // 0, 500 and 800 ms give click, click, double click.
    tracker.armed = true;
    tracker.at = nowMs;
    tracker.cell = cell;
    return KeyClick;
}

void forgetClick(ClickTracker& tracker) { tracker.armed = false; }

}  // namespace tvx
