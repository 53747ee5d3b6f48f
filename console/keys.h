// Key reading: KeyCodes, the key source (the terminal, or a scripted list in tests),
// readKey and readChoiceKey.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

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
    KeyOther = -1,
};

struct KeySource {
    bool (*pending)();         // a keystroke is waiting (does not wait)
    int (*read)();             // the next KeyCode; waits when none is pending
    void (*flush)();           // discards every pending keystroke
    bool (*waitPending)(int);  // waits up to ms (negative: forever); true when one is pending
    const std::string& (*pasted)() = nullptr;  // the text of the KeyPaste read last
};
void setKeySource(const KeySource* source);  // nullptr: no key is ever pending
const KeySource* terminalKeySource();

// Scripted keys for tests. Each entry of the script is one keystroke, typed after the
// program has read the one before it; a group entry is typed all at once (type-ahead),
// and ScriptIdle(n) keeps the keyboard empty for n checks of "is a key pending".
// When the script runs out while the program waits for a key, KeyScriptEnded is thrown.
struct KeyScriptEnded : std::runtime_error {
    KeyScriptEnded() : std::runtime_error("key script ended") {}
};
constexpr int ScriptIdleBase = 0x100000;
constexpr int ScriptIdle(int checks) { return ScriptIdleBase + checks; }
// A paste of text as one keystroke of the script.
int ScriptPaste(const std::string& text);
void useScriptedKeys(const std::vector<std::vector<int>>& strokes);
void useScriptedKeys(std::initializer_list<int> keys);  // one key per stroke
std::vector<int> keysFromText(const std::string& text);  // characters as KeyCodes
void useScriptedKeys(const std::vector<int>& keys);
std::size_t scriptedKeysLeft();

bool keyPending();
bool waitKeyPending(int ms);  // forces a screen refresh first
void flushKeyboard();
void forceNumLockOff();       // nothing to do on a terminal
int readKey();      // a paste reads as one key of code -1
int readTextKey();  // as readKey, for a text field: a paste reads as KeyPaste
const std::string& pastedText();  // the text of the KeyPaste that readTextKey returned last
int readChoiceKey();
void waitForKey();            // waits until a keystroke is pending; does not read it

}  // namespace tvx
