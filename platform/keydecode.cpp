#include "platform/keydecode.h"

#include <algorithm>
#include <cstring>

#include "platform/keys.h"
#include "platform/unicode.h"

namespace tvx {

namespace {

constexpr std::uint8_t Esc = 0x1B;
// The markers a terminal in bracketed paste mode puts around pasted text.
constexpr std::uint8_t PasteStart[] = {Esc, '[', '2', '0', '0', '~'};
constexpr std::uint8_t PasteEnd[] = {Esc, '[', '2', '0', '1', '~'};
constexpr std::size_t MarkerLength = sizeof PasteStart;
static_assert(sizeof PasteEnd == MarkerLength);
static_assert(KeyInput::PasteCapacity + 2 * MarkerLength < KeyInput::Capacity);
// Longer escape sequences than this are no key any terminal sends; they end where they stand.
constexpr std::size_t MaxSequence = 32;

KeyDecode done(int code, std::size_t used) {
    KeyDecode d{};
    d.complete = true;
    d.code = code;
    d.used = used;
    return d;
}
KeyDecode needMore() {
    KeyDecode d{};
    d.complete = false;
    d.code = KeyOther;
    d.used = 0;
    return d;
}

// A key read as one byte.
int singleByteKey(std::uint8_t b) {
    if (b >= 32 && b <= 126) return b;
    switch (b) {
    case 0x08:
    case 0x7F: return KeyBackspace;
    case 0x09: return KeyTab;
    case 0x0D: return KeyEnter;
    case Esc: return KeyEsc;
    default: return KeyOther;
    }
}

// A well-formed UTF-8 character is its character key (a C1 control none); a stray byte
// with the high bit set, or a sequence broken off, is one -1.
KeyDecode decodeHighByte(const std::uint8_t* data, std::size_t length, bool timedOut) {
    std::uint8_t lead = data[0];
    std::size_t need = 1;
    if (lead >= 0xC2 && lead <= 0xDF) need = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) need = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) need = 4;
    std::size_t used = 1;
    while (used < need && used < length && (data[used] & 0xC0) == 0x80) ++used;
    if (used < need && used == length && !timedOut) return needMore();
    char32_t c = 0;
    if (used == need && decodeUtf8(data, static_cast<int>(used), c) == static_cast<int>(used) && c > 0x9F)
        return done(characterKey(c), used);
    return done(KeyOther, used);
}

// The number in a parameter string up to ';' or its end; -1 when empty or not a number.
int parameter(const std::uint8_t* p, std::size_t n, int index) {
    std::size_t i = 0;
    for (int skip = 0; skip < index; ++skip) {
        while (i < n && p[i] != ';') ++i;
        if (i == n) return -1;
        ++i;
    }
    int value = 0;
    bool any = false;
    while (i < n && p[i] >= '0' && p[i] <= '9') {
        if (value < 10000) value = value * 10 + (p[i] - '0');
        any = true;
        ++i;
    }
    if (i < n && p[i] != ';') return -1;
    return any ? value : -1;
}

// The keys of ESC [ number ~ (xterm, VT220, linux console, rxvt).
int tildeKey(int number) {
    switch (number) {
    case 1: case 7: return KeyHome;
    case 4: case 8: return KeyEnd;
    case 5: return KeyPgUp;
    case 6: return KeyPgDn;
    case 11: return KeyF1;
    case 12: return KeyF2;
    case 13: return KeyF3;
    case 14: return KeyF4;
    case 15: return KeyF5;
    case 17: return KeyF6;
    case 18: return KeyF7;
    case 19: return KeyF8;
    case 20: return KeyF9;
    case 21: return KeyF10;
    default: return KeyOther;
    }
}

// The keys of a final letter after ESC [ or ESC O.
int letterKey(std::uint8_t final) {
    switch (final) {
    case 'A': return KeyUp;
    case 'B': return KeyDown;
    case 'C': return KeyRight;
    case 'D': return KeyLeft;
    case 'H': return KeyHome;
    case 'F': return KeyEnd;
    case 'P': return KeyF1;
    case 'Q': return KeyF2;
    case 'R': return KeyF3;
    case 'S': return KeyF4;
    default: return KeyOther;
    }
}

// Ctrl and Alt with F5 and F6; every other combination is no key of the program.
int modifiedKey(int key, int modifier) {
    if (modifier <= 1) return key;
    if (key != KeyF5 && key != KeyF6) return KeyOther;
    if (modifier == 5) return key == KeyF5 ? KeyCtrlF5 : KeyCtrlF6;
    if (modifier == 3) return key == KeyF5 ? KeyAltF5 : KeyAltF6;
    return KeyOther;
}

// ESC [ parameters final: xterm's and rxvt's forms, and the linux console's ESC [ [ letter.
KeyDecode decodeCsi(const std::uint8_t* data, std::size_t length, bool timedOut) {
    // data[0] = ESC, data[1] = '['
    if (length > 2 && data[2] == '[') {
        if (length == 3) return timedOut ? done(KeyOther, 3) : needMore();
        std::uint8_t f = data[3];
        if (f >= 'A' && f <= 'E') return done(KeyF1 + (f - 'A'), 4);
        return done(KeyOther, f >= 0x20 && f <= 0x7E ? 4 : 3);
    }
    std::size_t i = 2;
    while (i < length && i < MaxSequence && data[i] >= 0x30 && data[i] <= 0x3F) ++i;
    const std::uint8_t* params = data + 2;
    std::size_t paramLength = i - 2;
    // rxvt ends Shift-modified keys with '$', which ECMA-48 counts as an intermediate.
    while (i < length && i < MaxSequence && data[i] >= 0x20 && data[i] <= 0x2F && data[i] != '$') ++i;
    if (i >= MaxSequence) return done(KeyOther, i);
    if (i == length) return timedOut ? done(KeyOther, i) : needMore();
    std::uint8_t final = data[i];
    if (final < 0x20 || final > 0x7E) return done(KeyOther, i);  // broken off; the rest stands alone
    std::size_t used = i + 1;
    if (i != 2 + paramLength) return done(KeyOther, used);     // intermediates: no key of ours

    int first = parameter(params, paramLength, 0);
    int modifier = parameter(params, paramLength, 1);
    if (final == '~') {
        if (first < 0) return done(KeyOther, used);
        return done(modifiedKey(tildeKey(first), modifier), used);
    }
    if (final == '^') {  // rxvt: Ctrl
        int key = tildeKey(first);
        if (paramLength == 0 || modifier != -1) return done(KeyOther, used);
        return done(modifiedKey(key, 5), used);
    }
    if (final == '$' || final == '@') return done(KeyOther, used);  // rxvt Shift, Ctrl-Shift
    int key = letterKey(final);
    if (key == KeyOther) return done(KeyOther, used);
    // ESC [ A, or ESC [ 1 ; m A with a modifier
    if (paramLength == 0) return done(key, used);
    if (first != 1 && first != -1) return done(KeyOther, used);
    return done(modifiedKey(key, modifier), used);
}

// ESC O final: application-mode cursor keys, F1-F4, and the application keypad, whose
// digits act as with Num Lock off (cursor keys) and whose operators type themselves.
KeyDecode decodeSs3(const std::uint8_t* data, std::size_t length, bool timedOut) {
    std::size_t i = 2;
    while (i < length && i < MaxSequence && data[i] >= 0x30 && data[i] <= 0x3F) ++i;
    if (i >= MaxSequence) return done(KeyOther, i);
    if (i == length) return timedOut ? done(KeyOther, i) : needMore();
    std::uint8_t final = data[i];
    if (final < 0x20 || final > 0x7E) return done(KeyOther, i);
    std::size_t used = i + 1;
    // ESC O 5 P (older xterm) or ESC O 1 ; 5 P: the modifier is the last parameter.
    std::size_t paramLength = i - 2;
    bool twoParams = std::memchr(data + 2, ';', paramLength) != nullptr;
    int modifier = paramLength == 0 ? 1 : parameter(data + 2, paramLength, twoParams ? 1 : 0);
    int key = KeyOther;
    switch (final) {
    case 'M': key = KeyEnter; break;
    case 'w': key = KeyHome; break;
    case 'x': key = KeyUp; break;
    case 'y': key = KeyPgUp; break;
    case 't': key = KeyLeft; break;
    case 'v': key = KeyRight; break;
    case 'q': key = KeyEnd; break;
    case 'r': key = KeyDown; break;
    case 's': key = KeyPgDn; break;
    case 'j': key = '*'; break;
    case 'k': key = '+'; break;
    case 'l': key = ','; break;
    case 'm': key = '-'; break;
    case 'o': key = '/'; break;
    case 'X': key = '='; break;
    default: key = letterKey(final); break;
    }
    if (key == KeyOther) return done(KeyOther, used);
    return done(modifiedKey(key, modifier), used);
}

bool startsWith(const std::uint8_t* data, std::size_t length, const std::uint8_t (&marker)[MarkerLength]) {
    return length >= MarkerLength && std::memcmp(data, marker, MarkerLength) == 0;
}

// A paste, from its start marker to its end marker; until the end marker has come (or
// keyInputEndPaste has put one in) it is unfinished, since a paste may take longer to
// arrive than any wait for a lone Esc.
KeyDecode decodePaste(const std::uint8_t* data, std::size_t length) {
    for (std::size_t at = MarkerLength; at + MarkerLength <= length; ++at) {
        if (data[at] != Esc || !startsWith(data + at, length - at, PasteEnd)) continue;
        KeyDecode d = done(KeyPaste, at + MarkerLength);
        d.textStart = MarkerLength;
        d.textLength = at - MarkerLength;
        return d;
    }
    return needMore();
}

bool beginsMouseReport(const std::uint8_t* data, std::size_t length) {
    return length >= 3 && data[0] == Esc && data[1] == '[' && data[2] == '<';
}

// A mouse report, as scanned from data[0..length): one mouse key or KeyNone. Cut off by
// the wait, its bytes so far are passed over as KeyNone (the reader then expects its tail).
KeyDecode decodeMouse(const MouseScanResult& s, std::size_t length, bool timedOut) {
    if (s.scan == MouseScan::Unfinished) return timedOut ? done(KeyNone, length) : needMore();
    KeyDecode d = done(s.valid ? mouseReportKey(s.report) : KeyNone, s.used);
    if (d.code != KeyNone) d.mouseCell = s.report.cell;
    return d;
}

KeyDecode decodeEscape(const std::uint8_t* data, std::size_t length, bool timedOut) {
    if (length == 1) return timedOut ? done(KeyEsc, 1) : needMore();
    std::uint8_t second = data[1];
    if (startsWith(data, length, PasteStart)) return decodePaste(data, length);
    if (second == '[') return decodeCsi(data, length, timedOut);
    if (second == 'O') {
        if (length == 2) return timedOut ? done(KeyOther, 2) : needMore();  // Alt-O
        return decodeSs3(data, length, timedOut);
    }
    // Alt-1 ... Alt-9, Alt-0 stand for F1 ... F10 where the terminal keeps those for itself.
    if (second >= '1' && second <= '9') return done(KeyF1 + (second - '1'), 2);
    if (second == '0') return done(KeyF10, 2);
    if (second == Esc) {
        // rxvt sends Alt with a key as ESC before the key's own sequence.
        if (length == 2) return timedOut ? done(KeyEsc, 1) : needMore();
        if (data[2] != '[' && data[2] != 'O') return done(KeyEsc, 1);
        KeyDecode inner = decodeEscape(data + 1, length - 1, timedOut);
        if (!inner.complete) return inner;
        int code = inner.code == KeyF5 ? KeyAltF5 : inner.code == KeyF6 ? KeyAltF6 : KeyOther;
        return done(code, inner.used + 1);
    }
    if (second >= 0x80) {
        KeyDecode inner = decodeHighByte(data + 1, length - 1, timedOut);
        if (!inner.complete) return inner;
        return done(KeyOther, inner.used + 1);
    }
    return done(KeyOther, 2);  // Alt with any other key
}

// A sequence from the terminal's description: matched exactly, or still possible.
bool matchExtra(const std::uint8_t* data, std::size_t length, const KeyTable* extra,
                bool timedOut, KeyDecode& result) {
    if (!extra) return false;
    bool prefix = false;
    for (int e = 0; e < extra->count; ++e) {
        const KeySequence& s = extra->entries[e];
        std::size_t n = std::strlen(s.bytes);
        if (n <= length) {
            if (std::memcmp(s.bytes, data, n) == 0) {
                result = done(s.code, n);
                return true;
            }
        } else if (std::memcmp(s.bytes, data, length) == 0) {
            prefix = true;
        }
    }
    if (prefix && !timedOut) {
        result = needMore();
        return true;
    }
    return false;
}

}  // namespace

void addKeySequence(KeyTable& table, const char* bytes, int code) {
    if (!bytes || table.count >= KeyTable::Capacity) return;
    std::size_t n = std::strlen(bytes);
    if (n == 0 || n >= sizeof(table.entries[0].bytes)) return;
    auto first = static_cast<std::uint8_t>(bytes[0]);
    if (first >= 32 && first <= 126) return;
    KeySequence& s = table.entries[table.count++];
    std::memcpy(s.bytes, bytes, n + 1);
    s.code = code;
}

KeyDecode decodeKey(const std::uint8_t* data, std::size_t length, const KeyTable* extra,
                    bool timedOut) {
    if (length == 0) return needMore();
    if (startsWith(data, length, PasteStart)) return decodePaste(data, length);
    if (beginsMouseReport(data, length)) return decodeMouse(scanMouseReport(data, length), length, timedOut);
    KeyDecode result{};
    if (matchExtra(data, length, extra, timedOut, result)) return result;
    if (length >= 3 && data[0] == Esc && data[1] == '[' && data[2] == 'M')
        return decodeMouse(scanLegacyMouseReport(data, length), length, timedOut);
    std::uint8_t b = data[0];
    if (b == Esc) return decodeEscape(data, length, timedOut);
    if (b >= 0x80) return decodeHighByte(data, length, timedOut);
    return done(singleByteKey(b), 1);
}

std::size_t keyInputRoom(const KeyInput& input) { return KeyInput::Capacity - input.count; }

namespace {

// A byte of a paste's text: kept while the text is within its capacity and the end
// marker still has room after it.
void keepPasteByte(KeyInput& input, std::uint8_t b) {
    if (input.droppingPaste || input.pasteKept >= KeyInput::PasteCapacity) return;
    if (input.count + 1 + MarkerLength > KeyInput::Capacity) return;
    input.bytes[input.count++] = b;
    ++input.pasteKept;
}

// How much of marker the bytes received match after b, when they matched matched before.
std::size_t markerStep(const std::uint8_t (&marker)[MarkerLength], std::size_t matched, std::uint8_t b) {
    if (b == marker[matched]) return matched + 1;
    return b == Esc ? 1 : 0;  // Esc stands only at a marker's start
}

// The paste's end: its text, when kept, is followed by the end marker.
void closePaste(KeyInput& input) {
    input.pasting = false;
    if (!input.droppingPaste) {
        std::memcpy(input.bytes + input.count, PasteEnd, MarkerLength);
        input.count += MarkerLength;
    }
    input.droppingPaste = false;
}

void appendByte(KeyInput& input, std::uint8_t b) {
    if (!input.pasting) {
        if (input.count < KeyInput::Capacity) input.bytes[input.count++] = b;
        input.markerMatched = markerStep(PasteStart, input.markerMatched, b);
        if (input.markerMatched < MarkerLength) return;
        input.markerMatched = 0;
        input.pasting = true;
        input.pasteKept = 0;
        input.pasteReceived = 0;
        // A start marker not held whole (type-ahead filled the room, or it was discarded
        // while it arrived) or held with no room left for the end marker: the paste goes.
        bool held = input.count >= MarkerLength &&
                    std::memcmp(input.bytes + input.count - MarkerLength, PasteStart, MarkerLength) == 0;
        input.droppingPaste = !held || input.count + MarkerLength > KeyInput::Capacity;
        if (input.droppingPaste && held) input.count -= MarkerLength;
        return;
    }
    const std::size_t matched = input.markerMatched;
    input.markerMatched = markerStep(PasteEnd, matched, b);
    if (input.markerMatched == MarkerLength) {
        input.markerMatched = 0;
        closePaste(input);
        return;
    }
    if (input.markerMatched <= matched) {
        // What looked like the end marker's start is text after all.
        for (std::size_t k = 0; k < matched; ++k) keepPasteByte(input, PasteEnd[k]);
        if (input.markerMatched == 0) keepPasteByte(input, b);
    }  // else the end marker, perhaps: held back
    if (++input.pasteReceived >= KeyInput::PasteByteCap) keyInputEndPaste(input);
}

}  // namespace

void keyInputAppend(KeyInput& input, const std::uint8_t* data, std::size_t length) {
    for (std::size_t k = 0; k < length; ++k) appendByte(input, data[k]);
}

namespace {

// How the key at the front meets a mouse report cut off before it.
enum class CutTail {
    None,      // no report was cut off, or these bytes do not continue it: a key of their own
    Complete,  // the bytes complete it: together one mouse key (or KeyNone)
    CutAgain,  // the bytes continue it and the wait cut it off once more: passed over
};

struct Front {
    KeyDecode key;
    CutTail tail = CutTail::None;
};

Front frontOf(const KeyInput& input, const KeyTable* extra, bool timedOut) {
    const std::size_t cut = input.reportCutLength;
    if (cut > 0) {
        std::uint8_t joined[2 * MouseReportMax];
        std::memcpy(joined, input.reportCut, cut);
        const std::size_t added = std::min(input.count, sizeof joined - cut);
        std::memcpy(joined + cut, input.bytes, added);
        const MouseScanResult s = scanMouseReport(joined, cut + added);
        if (s.scan == MouseScan::Complete && s.used > cut) {
            Front f{done(s.valid ? mouseReportKey(s.report) : KeyNone, s.used - cut), CutTail::Complete};
            if (f.key.code != KeyNone) f.key.mouseCell = s.report.cell;
            return f;
        }
        if (s.scan == MouseScan::Unfinished) {
            if (!timedOut) return {needMore(), CutTail::Complete};
            // After a lone Esc or ESC [ the bytes are keys after all; inside a report
            // they are the rest of it.
            if (beginsMouseReport(joined, cut + added)) return {done(KeyNone, added), CutTail::CutAgain};
        }
    }
    return {decodeKey(input.bytes, input.count, extra, timedOut), CutTail::None};
}

}  // namespace

bool keyInputHasKey(const KeyInput& input, const KeyTable* extra, bool timedOut) {
    if (input.count == 0) return false;
    const Front f = frontOf(input, extra, timedOut);
    if (!f.key.complete) return false;
    if (f.key.code != KeyNone) return true;
    for (std::size_t at = f.key.used ? f.key.used : 1; at < input.count;) {
        const KeyDecode d = decodeKey(input.bytes + at, input.count - at, extra, timedOut);
        if (!d.complete) return false;
        if (d.code != KeyNone) return true;
        at += d.used ? d.used : 1;
    }
    return false;
}

bool keyInputTake(KeyInput& input, const KeyTable* extra, bool timedOut, int& code,
                  std::string* pasted, MouseCell* mouseCell) {
    while (input.count > 0) {
        const Front f = frontOf(input, extra, timedOut);
        KeyDecode d = f.key;
        if (!d.complete) return false;
        if (d.used == 0 || d.used > input.count) d.used = 1;
        if (f.tail == CutTail::CutAgain) {
            std::memcpy(input.reportCut + input.reportCutLength, input.bytes, d.used);
            input.reportCutLength += d.used;
        } else if (f.tail == CutTail::None && timedOut && d.used == input.count &&
                   scanMouseReport(input.bytes, d.used).scan == MouseScan::Unfinished) {
            // The held bytes begin a report (a lone Esc perhaps): what follows may be its rest.
            std::memcpy(input.reportCut, input.bytes, d.used);
            input.reportCutLength = d.used;
        } else {
            input.reportCutLength = 0;
        }
        if (pasted && d.code == KeyPaste)
            pasted->assign(reinterpret_cast<const char*>(input.bytes + d.textStart), d.textLength);
        std::memmove(input.bytes, input.bytes + d.used, input.count - d.used);
        input.count -= d.used;
        if (d.code == KeyNone) continue;
        if (mouseCell) *mouseCell = d.mouseCell;
        code = d.code;
        return true;
    }
    return false;
}

bool keyInputUnfinished(const KeyInput& input, const KeyTable* extra) {
    if (input.count == 0) return false;
    const Front f = frontOf(input, extra, false);
    if (!f.key.complete) return true;
    for (std::size_t at = f.key.used ? f.key.used : 1; at < input.count;) {
        const KeyDecode d = decodeKey(input.bytes + at, input.count - at, extra, false);
        if (!d.complete) return true;
        at += d.used ? d.used : 1;
    }
    return false;
}

bool keyInputInPaste(const KeyInput& input) { return input.pasting; }

void keyInputEndPaste(KeyInput& input) {
    if (!input.pasting) return;
    // Bytes held back as the possible start of the end marker are text.
    for (std::size_t k = 0; k < input.markerMatched; ++k) keepPasteByte(input, PasteEnd[k]);
    input.markerMatched = 0;
    closePaste(input);
}

namespace {

// The start of a mouse report at the end of what is discarded: its tail, arriving after
// the discard, is expected as the report's rest.
void keepReportStart(KeyInput& input) {
    const Front f = frontOf(input, nullptr, false);
    if (f.tail == CutTail::Complete && !f.key.complete) {  // all of it continues the cut report
        std::memcpy(input.reportCut + input.reportCutLength, input.bytes, input.count);
        input.reportCutLength += input.count;
        return;
    }
    std::size_t at = f.key.complete ? (f.key.used ? f.key.used : 1) : 0;
    while (at < input.count) {
        const KeyDecode d = decodeKey(input.bytes + at, input.count - at, nullptr, false);
        if (!d.complete) break;
        at += d.used ? d.used : 1;
    }
    const std::size_t rest = input.count - at;
    if (rest > 0 && scanMouseReport(input.bytes + at, rest).scan == MouseScan::Unfinished) {
        std::memcpy(input.reportCut, input.bytes + at, rest);
        input.reportCutLength = rest;
    } else if (input.count > 0) {
        input.reportCutLength = 0;
    }
}

}  // namespace

void keyInputDiscard(KeyInput& input) {
    keepReportStart(input);
    input.count = 0;
    if (input.pasting) input.droppingPaste = true;
}

}  // namespace tvx
