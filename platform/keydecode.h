// Turning the bytes a terminal sends into KeyCodes (platform/keys.h). Pure: no terminal,
// no clock. The terminal side feeds the bytes in, says when the short wait that tells a
// lone Esc from an escape sequence has passed, and passes the sequences its terminfo entry
// names as an extra table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/keys.h"
#include "platform/mouse.h"

namespace tvx {

// A sequence the terminal's description gives for a key, with the KeyCode it stands for.
struct KeySequence {
    char bytes[16];  // NUL-terminated
    int code;
};

struct KeyTable {
    static constexpr int Capacity = 40;
    KeySequence entries[Capacity];
    int count = 0;
};

// Adds a sequence (ignored when empty, too long, full table, or when it begins with a
// printable character, which must always read as itself).
void addKeySequence(KeyTable& table, const char* bytes, int code);

// How long the terminal side waits after a byte before an unfinished sequence (a lone Esc
// above all) counts as complete.
constexpr int EscapeWaitMs = 25;
// How long a paste may pause before it counts as ended without its end marker: a start
// marker that lost its end (text holding one, pasted where no bracketed paste is) must not
// take every key after it for its text.
constexpr int PasteWaitMs = 200;

struct KeyDecode {
    bool complete;     // false: the bytes so far may start a longer sequence; wait for more
    int code;          // the KeyCode, when complete
    std::size_t used;  // bytes that make up the key, when complete
    // KeyPaste: where the pasted text stands in the data.
    std::size_t textStart = 0;
    std::size_t textLength = 0;
    // A mouse key: its cell. A mouse report the program does not use is a key of code
    // KeyNone, which the reader passes over.
    MouseCell mouseCell;
};

// Decodes the key at the front of data[0..length). length must be at least 1.
// timedOut: no further byte came within EscapeWaitMs, so what is there is all there is.
// Every sequence is consumed whole: an unknown escape sequence is one key of code -1, a
// well-formed UTF-8 character one character key (a stray high byte -1). A bracketed paste
// (ESC [ 200 ~ text ESC [ 201 ~) is one KeyPaste; it waits for its end marker, which
// keyInputEndPaste stands in for when none comes.
KeyDecode decodeKey(const std::uint8_t* data, std::size_t length, const KeyTable* extra,
                    bool timedOut);

// The bytes received but not yet read as keys. A paste is held with its markers; of its
// text only the first PasteCapacity bytes are kept (no field holds more), and room for its
// end marker always stays.
struct KeyInput {
    static constexpr std::size_t Capacity = 512;
    static constexpr std::size_t PasteCapacity = 384;
    // The most bytes of one paste (its markers aside): a paste this long without its end
    // ends here, and what follows is read as keys, so no stream of bytes without a pause
    // keeps the keys from ever acting.
    static constexpr std::size_t PasteByteCap = 65536;
    std::uint8_t bytes[Capacity];
    std::size_t count = 0;
    // Where the received bytes stand in a paste's markers.
    bool pasting = false;        // between a paste's start and end markers
    bool droppingPaste = false;  // that paste is not kept (discarded, or no room for it)
    std::size_t pasteKept = 0;   // bytes of its text held
    std::size_t pasteReceived = 0;  // bytes of it received
    std::size_t markerMatched = 0;  // the last bytes received match this much of a marker
    // The front of a mouse report that the wait for a lone Esc cut off: the bytes that
    // follow it and complete it are its tail, one mouse key, not keys of their own.
    std::uint8_t reportCut[MouseReportMax];
    std::size_t reportCutLength = 0;
};

// Room left for received bytes (bytes beyond it are dropped by append).
std::size_t keyInputRoom(const KeyInput& input);
void keyInputAppend(KeyInput& input, const std::uint8_t* data, std::size_t length);
// A complete key stands at the front (mouse reports of no key before it passed over).
bool keyInputHasKey(const KeyInput& input, const KeyTable* extra, bool timedOut);
// Takes the key at the front, passing over mouse reports of no key; false (and nothing
// taken but those) when no key is complete. The text of a KeyPaste goes to pasted, the
// cell of a mouse key to mouseCell, when given.
bool keyInputTake(KeyInput& input, const KeyTable* extra, bool timedOut, int& code,
                  std::string* pasted = nullptr, MouseCell* mouseCell = nullptr);
// The bytes held end in the middle of a sequence that more bytes may complete.
bool keyInputUnfinished(const KeyInput& input, const KeyTable* extra);
// A paste has begun and its end has not come: no wait for a lone Esc ends it.
bool keyInputInPaste(const KeyInput& input);
// Ends a paste whose end marker has not come (nothing when none is open), as if it had:
// the terminal side calls it once the paste has paused PasteWaitMs. The paste is then one
// key with the text held (none when it was being dropped), and later bytes are keys.
void keyInputEndPaste(KeyInput& input);
// Drops everything typed ahead, the rest of a paste still arriving too. The tail of a
// mouse report cut off before stays expected: it is no key when it comes.
void keyInputDiscard(KeyInput& input);

}  // namespace tvx
