/*
 * Checks how raw terminal bytes become key codes, at two levels. The KeyDecode tests hand one
 * buffer to decodeKey and look at the first key in it and how many bytes that key took. The
 * KeyInput tests feed bytes in with keyInputAppend and take keys out with keyInputTake, so they
 * cover what must be remembered between reads. At both levels a timed-out flag says whether the
 * wait for more bytes is over: an unfinished sequence stays pending while it is false and is
 * settled as a key once it is true. An open bracketed paste is the exception, since it outlasts
 * that wait and ends by its end marker, a byte cap or keyInputEndPaste.
 */
#include "platform/keydecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"

namespace tvx {
namespace {

// One input and the first key expected from it. A used of 0 can mean the whole input because no
// case expects a key that takes no bytes.
struct Case {
    const char* name;
    std::string bytes;
    int code;
    std::size_t used;  // 0: the whole input
};

// Passes the length explicitly, so a NUL inside the string reaches the decoder as a byte. With
// extra left null, no terminfo sequences take part.
KeyDecode decode(const std::string& bytes, bool timedOut, const KeyTable* extra = nullptr) {
    return decodeKey(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), extra,
                     timedOut);
}

void expectCases(const std::vector<Case>& cases, bool timedOut, const KeyTable* extra = nullptr) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecode d = decode(c.bytes, timedOut, extra);
        // An incomplete result has no key to compare, so the rest of the table is skipped.
        // ASSERT_TRUE returns from this helper only; the calling test carries on after it.
        ASSERT_TRUE(d.complete);
        EXPECT_EQ(d.code, c.code);
        EXPECT_EQ(d.used, c.used ? c.used : c.bytes.size());
    }
}

// Kept apart from the text that follows because a hex escape swallows every hex digit after it:
// "\x1ba" would be the single escape 0x1ba, while E + "a" is ESC and then the letter.
const std::string E = "\x1b";

// The wait is not over in these cases, so each of these bytes must be complete at once; only ESC
// and the lead bytes of UTF-8 have a reason to hold back. The NUL case builds its string by count,
// since a literal would end at the NUL and give an empty input.
TEST(KeyDecode, SingleBytes) {
    expectCases({
        {"blank", " ", ' ', 0},
        {"letter keeps its case", "q", 'q', 0},
        {"capital", "Q", 'Q', 0},
        {"tilde", "~", '~', 0},
        {"DEL is Backspace", "\x7f", KeyBackspace, 0},
        {"Ctrl-H is Backspace", "\x08", KeyBackspace, 0},
        {"Tab", "\t", KeyTab, 0},
        {"CR (Ctrl-M) is Enter", "\r", KeyEnter, 0},
        {"LF (Ctrl-J) is no key", "\n", KeyOther, 0},
        {"Ctrl-C is an ordinary key", "\x03", KeyOther, 0},
        {"Ctrl-Z", "\x1a", KeyOther, 0},
        {"Ctrl-backslash", "\x1c", KeyOther, 0},
        {"Ctrl-S", "\x13", KeyOther, 0},
        {"Ctrl-A", "\x01", KeyOther, 0},
        {"NUL", std::string(1, '\0'), KeyOther, 0},
        {"only the first of two keys", "ab", 'a', 1},
    }, false);
}

// The used counts matter as much as the codes here. A surrogate is well formed in length, so its
// three bytes go as one key, but 0xE9 followed by "x" takes only one byte: "x" cannot continue the
// character and must remain to be read as a key.
TEST(KeyDecode, Utf8IsOneCharacterKeyAndOtherHighBytesOneOtherKey) {
    expectCases({
        {"two-byte UTF-8", "\xc3\xa9", characterKey(U'\u00e9'), 0},
        {"three-byte UTF-8", "\xe2\x82\xac", characterKey(U'\u20ac'), 0},
        {"four-byte UTF-8", "\xf0\x9f\x98\x80", characterKey(U'\U0001F600'), 0},
        {"UTF-8 then a letter", "\xc3\xa9x", characterKey(U'\u00e9'), 2},
        {"Cyrillic", "\xd0\xaf", characterKey(U'\u042f'), 0},
        {"a C1 control is no character", "\xc2\x85", KeyOther, 0},
        {"an overlong form", "\xc0\xa0", KeyOther, 1},
        {"a surrogate", "\xed\xa0\x80", KeyOther, 0},
        {"stray continuation byte", "\x80x", KeyOther, 1},
        {"Latin-1 byte before a letter", "\xe9x", KeyOther, 1},
        {"0xFF", "\xff", KeyOther, 0},
        {"Alt with a UTF-8 character", E + "\xc3\xa9", KeyOther, 0},
    }, false);
    // An unfinished character waits for its remaining bytes, then stands alone.
    EXPECT_FALSE(decode("\xe2\x82", false).complete);
    // 0xE2 announces three bytes and two are here. At the end of the wait both go together as one
    // key, so the second does not turn up later as a stray byte.
    KeyDecode cut = decode("\xe2\x82", true);
    EXPECT_TRUE(cut.complete);
    EXPECT_EQ(cut.code, KeyOther);
    EXPECT_EQ(cut.used, 2u);
}

TEST(KeyDecode, EscAloneAfterTheWait) {
    KeyDecode early = decode(E, false);
    EXPECT_FALSE(early.complete);
    // The same byte gives a different answer only because the wait is over: until then ESC may be
    // the start of an arrow or function key.
    KeyDecode late = decode(E, true);
    ASSERT_TRUE(late.complete);
    EXPECT_EQ(late.code, KeyEsc);
    EXPECT_EQ(late.used, 1u);
    // The starts of sequences wait as well.
    for (const std::string& start : {E + "[", E + "O", E + "[1", E + "[15;", E + "[[", E + E})
        EXPECT_FALSE(decode(start, false).complete) << start.substr(1);
    // Two Esc presses read as Esc (the second is then type-ahead).
    KeyDecode twice = decode(E + E, true);
    // ESC ESC has to wait first, as it also begins the rxvt form of Alt-F5. When nothing follows,
    // only the first byte is used and the second stays for the next decode.
    EXPECT_EQ(twice.code, KeyEsc);
    EXPECT_EQ(twice.used, 1u);
    // A sequence broken off by the wait is one unknown key, not characters.
    KeyDecode broken = decode(E + "[1", true);
    EXPECT_EQ(broken.code, KeyOther);
    // All of ESC, "[" and "1" are used; with a smaller count the remainder would be read as typed
    // characters.
    EXPECT_EQ(broken.used, 3u);
}

// The numbers before "~" have a gap, so one offset does not fit them all: F1 to F5 are 11 to 15,
// but F6 to F10 are 17 to 21. The linux form needs care too, because its second "[" would by
// itself be a valid final byte of a CSI sequence, and the letter after it must still be read.
TEST(KeyDecode, FunctionKeysInEveryTerminalsForm) {
    expectCases({
        {"xterm F1", E + "OP", KeyF1, 0},
        {"xterm F2", E + "OQ", KeyF2, 0},
        {"xterm F3", E + "OR", KeyF3, 0},
        {"xterm F4", E + "OS", KeyF4, 0},
        {"CSI F1 (normal cursor mode)", E + "[P", KeyF1, 0},
        {"vt220 F1", E + "[11~", KeyF1, 0},
        {"vt220 F4", E + "[14~", KeyF4, 0},
        {"F5", E + "[15~", KeyF5, 0},
        {"F6", E + "[17~", KeyF6, 0},
        {"F7", E + "[18~", KeyF7, 0},
        {"F8", E + "[19~", KeyF8, 0},
        {"F9", E + "[20~", KeyF9, 0},
        {"F10", E + "[21~", KeyF10, 0},
        {"F11 is no key", E + "[23~", KeyOther, 0},
        {"F12 is no key", E + "[24~", KeyOther, 0},
        {"linux F1", E + "[[A", KeyF1, 0},
        {"linux F3", E + "[[C", KeyF3, 0},
        {"linux F5", E + "[[E", KeyF5, 0},
        {"Shift-F1 is no key", E + "[1;2P", KeyOther, 0},
        {"Shift-F5 is no key", E + "[15;2~", KeyOther, 0},
    }, false);
}

TEST(KeyDecode, AltDigitsStandForFunctionKeys) {
    std::vector<Case> cases;
    // Relies on the codes from KeyF1 to KeyF9 being consecutive: d = 3 sends ESC "3" and expects
    // KeyF1 + 2, which is F3.
    for (int d = 1; d <= 9; ++d)
        cases.push_back({"Alt-digit", E + std::string(1, static_cast<char>('0' + d)), KeyF1 + d - 1, 0});
    // Kept out of the loop because 0 stands for ten here, and '0' + 10 would be a colon.
    cases.push_back({"Alt-0 is F10", E + "0", KeyF10, 0});
    cases.push_back({"Alt-letter is no key", E + "a", KeyOther, 0});
    cases.push_back({"Alt-Q is no key", E + "Q", KeyOther, 0});
    cases.push_back({"Alt-digit then more", E + "5x", KeyF5, 2});
    expectCases(cases, false);
}

// The number after the semicolon is 1 plus a sum of Shift 1, Alt 2 and Ctrl 4. So 5 is Ctrl, 3 is
// Alt, 7 is Ctrl with Alt, 6 is Ctrl with Shift, and 1 is no modifier at all, which leaves plain
// F5. rxvt sends no such number: it changes the final byte, or puts a second ESC in front for Alt.
TEST(KeyDecode, CtrlAndAltWithF5AndF6) {
    expectCases({
        {"Ctrl-F5", E + "[15;5~", KeyCtrlF5, 0},
        {"Ctrl-F6", E + "[17;5~", KeyCtrlF6, 0},
        {"Alt-F5", E + "[15;3~", KeyAltF5, 0},
        {"Alt-F6", E + "[17;3~", KeyAltF6, 0},
        {"Ctrl-Alt-F5 is no key", E + "[15;7~", KeyOther, 0},
        {"Ctrl-Shift-F6 is no key", E + "[17;6~", KeyOther, 0},
        {"modifier 1 is none", E + "[15;1~", KeyF5, 0},
        {"Ctrl-F1 is no key", E + "[1;5P", KeyOther, 0},
        {"Ctrl-F7 is no key", E + "[18;5~", KeyOther, 0},
        {"rxvt Ctrl-F5", E + "[15^", KeyCtrlF5, 0},
        {"rxvt Ctrl-F6", E + "[17^", KeyCtrlF6, 0},
        {"rxvt Shift-F5 is no key", E + "[15$", KeyOther, 0},
        {"rxvt Alt-F5", E + E + "[15~", KeyAltF5, 0},
        {"rxvt Alt-F6", E + E + "[17~", KeyAltF6, 0},
        {"rxvt Alt-Up is no key", E + E + "[A", KeyOther, 0},
    }, false);
}

// In the application keypad forms the letter after ESC O is the key's own character plus 0x40: "8"
// is 0x38 and arrives as "x", 0x78. The digits act as the cursor keys printed on them, while plus
// and minus give their characters.
TEST(KeyDecode, CursorKeysAndTheKeypad) {
    expectCases({
        {"Up", E + "[A", KeyUp, 0},
        {"Down", E + "[B", KeyDown, 0},
        {"Right", E + "[C", KeyRight, 0},
        {"Left", E + "[D", KeyLeft, 0},
        {"application Up", E + "OA", KeyUp, 0},
        {"application Left", E + "OD", KeyLeft, 0},
        {"Home CSI H", E + "[H", KeyHome, 0},
        {"End CSI F", E + "[F", KeyEnd, 0},
        {"Home SS3 H", E + "OH", KeyHome, 0},
        {"End SS3 F", E + "OF", KeyEnd, 0},
        {"Home vt220", E + "[1~", KeyHome, 0},
        {"End vt220", E + "[4~", KeyEnd, 0},
        {"Home rxvt", E + "[7~", KeyHome, 0},
        {"End rxvt", E + "[8~", KeyEnd, 0},
        {"PgUp", E + "[5~", KeyPgUp, 0},
        {"PgDn", E + "[6~", KeyPgDn, 0},
        {"keypad Enter", E + "OM", KeyEnter, 0},
        {"keypad 8 is Up", E + "Ox", KeyUp, 0},
        {"keypad 2 is Down", E + "Or", KeyDown, 0},
        {"keypad 4 is Left", E + "Ot", KeyLeft, 0},
        {"keypad 6 is Right", E + "Ov", KeyRight, 0},
        {"keypad 7 is Home", E + "Ow", KeyHome, 0},
        {"keypad 1 is End", E + "Oq", KeyEnd, 0},
        {"keypad 9 is PgUp", E + "Oy", KeyPgUp, 0},
        {"keypad 3 is PgDn", E + "Os", KeyPgDn, 0},
        {"keypad 5 is no key", E + "Ou", KeyOther, 0},
        {"keypad plus types itself", E + "Ok", '+', 0},
        {"keypad minus", E + "Om", '-', 0},
        {"Ctrl-Up is no key", E + "[1;5A", KeyOther, 0},
        {"Shift-Up is no key", E + "[1;2A", KeyOther, 0},
        {"Up then a letter", E + "[Ax", KeyUp, 3},
    }, false);
}

// Run with the wait over, which the last case needs, as ESC O alone would otherwise stay
// incomplete. In the case broken off by a control byte 3 of 4 bytes are used, so the CR is left
// over to be read as Enter.
TEST(KeyDecode, UnknownSequencesAreOneOtherKey) {
    expectCases({
        {"Delete", E + "[3~", KeyOther, 0},
        {"Insert", E + "[2~", KeyOther, 0},
        {"Shift-Tab", E + "[Z", KeyOther, 0},
        {"keypad 5 begin", E + "[E", KeyOther, 0},
        {"unknown private sequence", E + "[?1;2c", KeyOther, 0},
        {"focus in", E + "[I", KeyOther, 0},
        {"followed by a letter", E + "[3~q", KeyOther, 4},
        {"sequence with an intermediate", E + "[1 q", KeyOther, 0},
        {"broken off by a control byte", E + "[1\r", KeyOther, 3},
        {"Alt-O then nothing", E + "O", KeyOther, 0},
    }, true);
    // An overlong sequence ends at its limit instead of waiting for ever.
    std::string longOne = E + "[" + std::string(40, '1');
    // The wait is deliberately not over: completion can then come only from the length limit. The
    // exact limit is left open, the test asking just that no more is used than was given.
    KeyDecode d = decode(longOne, false);
    EXPECT_TRUE(d.complete);
    EXPECT_EQ(d.code, KeyOther);
    EXPECT_LE(d.used, longOne.size());
}

TEST(KeyDecode, TerminfoSequencesComeFirst) {
    KeyTable table;
    // Without this entry ESC [ M would be held for the three bytes of a mouse report, so the table
    // has to be consulted before the built-in forms.
    addKeySequence(table, "\x1b[M", KeyF1);     // a console whose F1 reads like a mouse report
    addKeySequence(table, "\x1b[225z", KeyF5);  // a sequence outside every built-in form
    addKeySequence(table, "\x1bOA", KeyUp);
    addKeySequence(table, "x", KeyF2);           // printable: never taken
    addKeySequence(table, "", KeyF3);            // empty: never taken
    // Five calls, three entries: the printable and the empty sequence are refused when added, not
    // skipped at lookup.
    EXPECT_EQ(table.count, 3);
    expectCases({
        {"terminfo F1", E + "[M", KeyF1, 0},
        {"terminfo F5", E + "[225z", KeyF5, 0},
        {"terminfo Up", E + "OA", KeyUp, 0},
        {"built-in forms still read", E + "[15;5~", KeyCtrlF5, 0},
        {"printable stays itself", "x", 'x', 0},
    }, false, &table);
    // ESC [ 2 2 is the beginning of the table's F5 sequence, so it must wait for the rest.
    EXPECT_FALSE(decode(E + "[22", false, &table).complete);
}

TEST(KeyInput, TakesKeysInOrderAndDiscardsTypeAhead) {
    KeyInput input;
    std::string typed = "ab" + E + "[A";
    keyInputAppend(input, reinterpret_cast<const std::uint8_t*>(typed.data()), typed.size());
    int code = 0;
    ASSERT_TRUE(keyInputTake(input, nullptr, false, code));
    EXPECT_EQ(code, 'a');
    // The reader discards what was typed ahead: "b" and the arrow never arrive.
    keyInputDiscard(input);
    // Asked with the wait over, so that even a leftover piece of the arrow's sequence would show
    // up as a key.
    EXPECT_FALSE(keyInputHasKey(input, nullptr, true));
    EXPECT_FALSE(keyInputTake(input, nullptr, true, code));
}

TEST(KeyInput, LoneEscBecomesAKeyOnlyAfterTheWait) {
    KeyInput input;
    std::string typed = E;
    keyInputAppend(input, reinterpret_cast<const std::uint8_t*>(typed.data()), typed.size());
    // Asking does not consume: the ESC is still held after these three questions, and the take
    // below gets it. keyInputUnfinished is what tells a caller that a wait is worth starting.
    EXPECT_FALSE(keyInputHasKey(input, nullptr, false));
    EXPECT_TRUE(keyInputUnfinished(input, nullptr));
    EXPECT_TRUE(keyInputHasKey(input, nullptr, true));
    int code = 0;
    ASSERT_TRUE(keyInputTake(input, nullptr, true, code));
    EXPECT_EQ(code, KeyEsc);
    EXPECT_EQ(input.count, 0u);
}

TEST(KeyInput, SequenceArrivingInPiecesIsOneKey) {
    KeyInput input;
    // Joined, the pieces are ESC [ 1 5 ; 5 ~, which is Ctrl-F5. Neither cut falls where the bytes
    // so far would make a key.
    const std::string parts[] = {E + "[1", "5;", "5~"};
    int code = 0;
    // Only the first two pieces; a take that fails must leave the held bytes as they are, or the
    // third piece would have nothing to complete.
    for (int i = 0; i < 2; ++i) {
        keyInputAppend(input, reinterpret_cast<const std::uint8_t*>(parts[i].data()), parts[i].size());
        EXPECT_FALSE(keyInputTake(input, nullptr, false, code));
    }
    keyInputAppend(input, reinterpret_cast<const std::uint8_t*>(parts[2].data()), parts[2].size());
    EXPECT_FALSE(keyInputUnfinished(input, nullptr));
    ASSERT_TRUE(keyInputTake(input, nullptr, false, code));
    EXPECT_EQ(code, KeyCtrlF5);
    EXPECT_EQ(input.count, 0u);
}

// One append offers ten bytes more than fit. The count stops at Capacity and the room left is 0.
TEST(KeyInput, OverflowDropsTheExcessNotTheHeld) {
    KeyInput input;
    std::string many(KeyInput::Capacity + 10, 'z');
    keyInputAppend(input, reinterpret_cast<const std::uint8_t*>(many.data()), many.size());
    EXPECT_EQ(input.count, KeyInput::Capacity);
    EXPECT_EQ(keyInputRoom(input), 0u);
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

// Both markers have the shape of a numbered function key and are six bytes long, a length that the
// counts in the tests below build on.
const std::string PasteStart = "\x1b[200~";
const std::string PasteEnd = "\x1b[201~";

void append(KeyInput& input, const std::string& bytes) {
    keyInputAppend(input, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(KeyDecode, BracketedPasteIsOneKeyWithItsText) {
    struct PasteCase {
        const char* name;
        std::string bytes;
        std::string text;
        std::size_t used;  // 0: the whole input
    };
    // In the case followed by a key, 6 + 2 + 6 bytes give a used of 14, leaving "x". In the near
    // miss, the text ends in ESC [ 2 0 right before the real marker, so the search has to start
    // afresh at the next ESC instead of failing there.
    const PasteCase cases[] = {
        {"words", PasteStart + "elefant parrade" + PasteEnd, "elefant parrade", 0},
        {"empty", PasteStart + PasteEnd, "", 0},
        {"then a key", PasteStart + "ab" + PasteEnd + "x", "ab", 14},
        {"line ends and controls kept", PasteStart + "a\r\nb\tc" + PasteEnd, "a\r\nb\tc", 0},
        {"an escape sequence inside", PasteStart + "a\x1b[Ab\x1b[15~" + PasteEnd, "a\x1b[Ab\x1b[15~", 0},
        {"nearly the end marker", PasteStart + "a\x1b[201b\x1b[20" + PasteEnd, "a\x1b[201b\x1b[20", 0},
        {"a start marker inside", PasteStart + "a" + PasteStart + "b" + PasteEnd, "a" + PasteStart + "b", 0},
        {"UTF-8", PasteStart + "caf\xc3\xa9" + PasteEnd, "caf\xc3\xa9", 0},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecode d = decode(c.bytes, false);
        ASSERT_TRUE(d.complete);
        EXPECT_EQ(d.code, KeyPaste);
        EXPECT_EQ(d.used, c.used ? c.used : c.bytes.size());
        // textStart and textLength are positions in the input given to decode, not a copy of the
        // text, and the markers lie outside them.
        EXPECT_EQ(c.bytes.substr(d.textStart, d.textLength), c.text);
    }
    // Until its end marker has come a paste waits, however long the wait.
    for (const std::string& open : {PasteStart, PasteStart + "abc", PasteStart + "abc\x1b[201"}) {
        EXPECT_FALSE(decode(open, false).complete);
        EXPECT_FALSE(decode(open, true).complete);
    }
    // The start of a start marker waits like any sequence; the end marker alone is no key.
    EXPECT_FALSE(decode("\x1b[200", false).complete);
    expectCases({{"end marker alone", PasteEnd, KeyOther, 0}}, false);
}

// Takes every key held; the pasted texts in brackets, "<code>" for any other key.
std::string takeAll(KeyInput& input) {
    std::string keys;
    int code = 0;
    std::string pasted;
    // Ends when the input is empty or holds only an open paste, since the wait counts as over and
    // any other unfinished sequence is given out as a key.
    while (keyInputTake(input, nullptr, true, code, &pasted)) {
        if (code == KeyPaste) keys.append("[").append(pasted).append("]");
        else keys.append("<").append(std::to_string(code)).append(">");
    }
    return keys;
}

TEST(KeyInput, PasteSplitAnywhereAcrossReadsArrivesWhole) {
    // The text contains ESC [ 2 0, the beginning of an end marker, so that some cuts fall inside a
    // false marker as well as inside the real ones.
    const std::string bytes = "a" + PasteStart + "x\x1b[20y z" + PasteEnd + "b";
    const std::string keys = "<97>[x\x1b[20y z]<98>";
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        // Three reads: up to cut, from cut to second, and the rest. When the two are equal the
        // middle read is empty, which must change nothing.
        for (std::size_t second = cut; second <= bytes.size(); second += 3) {
            SCOPED_TRACE(std::to_string(cut) + "/" + std::to_string(second));
            KeyInput input;
            append(input, bytes.substr(0, cut));
            append(input, bytes.substr(cut, second - cut));
            append(input, bytes.substr(second));
            EXPECT_FALSE(keyInputInPaste(input));
            EXPECT_EQ(takeAll(input), keys);
        }
    }
    // The text and the end marker byte by byte, each key taken as soon as the wait for a
    // lone Esc would let it be: still one paste.
    KeyInput input;
    // The start marker goes in whole because takeAll treats the wait as over: a marker cut short
    // would be given out as other keys and the paste would never open.
    append(input, "a" + PasteStart);
    std::string taken = takeAll(input);
    for (char b : bytes.substr(1 + PasteStart.size())) {
        append(input, std::string(1, b));
        taken += takeAll(input);
    }
    EXPECT_EQ(taken, keys);
}

TEST(KeyInput, PasteWaitsForItsEndAndKeepsItsStartWithinCapacity) {
    KeyInput input;
    append(input, PasteStart + "abc");
    EXPECT_TRUE(keyInputInPaste(input));
    EXPECT_TRUE(keyInputUnfinished(input, nullptr));
    EXPECT_FALSE(keyInputHasKey(input, nullptr, true));
    // Far more text than any field holds: its first PasteCapacity bytes are kept, and
    // the end marker and the key after it still find room.
    const std::string more(3 * KeyInput::Capacity, 'x');
    append(input, more);
    // Six bytes is the length of the end marker: however much text arrives, that much room has to
    // stay free, or the paste could not be closed.
    EXPECT_LE(input.count + 6, KeyInput::Capacity);
    append(input, PasteEnd + "q");
    EXPECT_FALSE(keyInputInPaste(input));
    std::string text = "abc" + more;
    // The three letters sent in the first read count towards PasteCapacity too, so the text is cut
    // from the front of everything sent, not from the second read alone.
    text.resize(KeyInput::PasteCapacity);
    EXPECT_EQ(takeAll(input), "[" + text + "]<113>");
}

TEST(KeyInput, DiscardedPasteGoesWholeThoughItIsStillArriving) {
    KeyInput input;
    append(input, "k" + PasteStart + "first half ");
    int code = 0;
    ASSERT_TRUE(keyInputTake(input, nullptr, true, code));
    EXPECT_EQ(code, 'k');
    // The paste is still open here, so the input has to remember that its remaining text is to be
    // dropped; otherwise the second half would be read as typed keys.
    keyInputDiscard(input);  // the reader drops what was typed ahead
    append(input, "second half\x1b[2");
    // Completes the end marker begun in the read before, so the search for it carries over between
    // reads even when the text is being dropped.
    append(input, "01~");
    EXPECT_FALSE(keyInputInPaste(input));
    // Nothing is left at all, not even a paste with empty text.
    EXPECT_EQ(input.count, 0u);
    append(input, "z");
    EXPECT_EQ(takeAll(input), "<122>");
}

TEST(KeyInput, PasteWithoutRoomIsDroppedNotWaitedFor) {
    KeyInput input;
    // Leaves 8 bytes free: enough for the 6 of the start marker, but not for an end marker after
    // it.
    append(input, std::string(KeyInput::Capacity - 8, 'z'));
    append(input, PasteStart + "text" + PasteEnd);
    EXPECT_FALSE(keyInputInPaste(input));
    EXPECT_FALSE(keyInputUnfinished(input, nullptr));
    append(input, "q");
    std::string keys = takeAll(input);
    EXPECT_EQ(keys.find('['), std::string::npos);  // no paste, and nothing waits for one
    // The key typed afterwards comes last, whatever became of the dropped paste; "<113>" is "q"
    // and five characters long.
    EXPECT_EQ(keys.substr(keys.size() - 5), "<113>");
}

// A start marker whose end never comes: once the terminal side ends the paste (after its
// pause), it is one key with the text held, and the bytes after it are keys again.
TEST(KeyInput, PasteWithoutItsEndEndsWhenEndedAndKeysActAgain) {
    struct EndCase {
        const char* name;
        std::string before;  // bytes before the paste is ended
        bool discarded;      // the reader dropped the type-ahead while the paste arrived
        std::string keys;    // the keys taken afterwards, "q" typed after the end included
    } cases[] = {
        {"text", PasteStart + "abc", false, "[abc]<113>"},
        {"empty", PasteStart, false, "[]<113>"},
        {"the start of an end marker held back", PasteStart + "abc\x1b[20", false, "[abc\x1b[20]<113>"},
        {"an Esc held back", PasteStart + "abc\x1b", false, "[abc\x1b]<113>"},
        {"discarded while it arrived", PasteStart + "abc", true, "<113>"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyInput input;
        append(input, c.before);
        if (c.discarded) keyInputDiscard(input);
        // Holds in the discarded case too: dropping the text does not close the paste, and only
        // the ending below lets "q" act as a key.
        EXPECT_TRUE(keyInputInPaste(input));
        keyInputEndPaste(input);
        EXPECT_FALSE(keyInputInPaste(input));
        append(input, "q");
        EXPECT_EQ(takeAll(input), c.keys);
    }
    // Ending when no paste is open changes nothing.
    KeyInput input;
    append(input, "ab");
    keyInputEndPaste(input);
    EXPECT_EQ(takeAll(input), "<97><98>");
}

TEST(KeyInput, PasteEndsAtItsByteCapWithoutAPause) {
    KeyInput input;
    append(input, PasteStart);
    // One byte short of the cap, and the paste is still open, so the six bytes of the start marker
    // do not count towards it.
    const std::string text(KeyInput::PasteByteCap - 1, 'x');
    append(input, text);
    EXPECT_TRUE(keyInputInPaste(input));
    // "y" brings the text to PasteByteCap and closes the paste with no end marker and no call to
    // end it; "q", from the same read, is already past it.
    append(input, "yq");  // the cap's last byte, then a key
    EXPECT_FALSE(keyInputInPaste(input));
    std::string kept = text + "y";
    // Two limits apply: PasteByteCap decides when the paste ends, PasteCapacity how much of its
    // text is kept.
    kept.resize(KeyInput::PasteCapacity);
    EXPECT_EQ(takeAll(input), "[" + kept + "]<113>");
}

}  // namespace
}  // namespace tvx
