// KeyCodes: what every key reader in the program gives, whatever the terminal sent.
#pragma once

namespace tvx {

enum KeyCode : int {
    KeyNone = 0,
    KeyF1 = 1, KeyF2, KeyF3, KeyF4, KeyF5, KeyF6, KeyF7, KeyF8, KeyF9, KeyF10,
    KeyBackspace = 11,
    KeyTab = 12,
    KeyEnter = 13,
    KeyUp = 14,
    KeyDown = 15,
    KeyRight = 16,
    KeyLeft = 17,
    KeyPgUp = 18,
    KeyPgDn = 19,
    KeyHome = 20,
    KeyEnd = 21,
    KeyEsc = 27,
    KeyCtrlF5 = 133,
    KeyCtrlF6 = 134,
    KeyAltF5 = 143,
    KeyAltF6 = 144,
    KeyPaste = 200,  // text pasted whole (bracketed paste); read only by readTextKey
    // The mouse (its cell is given with the key) and the terminal's size. Screens that do
    // not handle them take them as any unknown key.
    KeyWheelUp = 201,
    KeyWheelDown = 202,
    KeyClick = 203,        // the left button pressed
    KeyDoubleClick = 204,  // pressed again on the same cell soon after a click
    KeyResize = 205,       // the terminal has a new size; given only when asked for
    KeyOther = -1,
    // A character beyond ASCII, sent by the terminal in UTF-8: KeyCharacter + its code point.
    KeyCharacter = 0x1000000,
};

constexpr int characterKey(char32_t c) { return KeyCharacter + static_cast<int>(c); }
constexpr bool isCharacterKey(int key) { return key >= KeyCharacter && key <= KeyCharacter + 0x10FFFF; }
constexpr char32_t keyCharacter(int key) { return static_cast<char32_t>(key - KeyCharacter); }

// The cell of a mouse key, counted from 0 at the top left; -1 for none.
struct MouseCell {
    int column = -1;
    int row = -1;
    bool operator==(const MouseCell&) const = default;
};

}  // namespace tvx
