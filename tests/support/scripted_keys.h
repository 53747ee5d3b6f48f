// Scripted keys for tests, as the key source. Each entry of the script is one keystroke,
// typed after the program has read the one before it; a group entry is typed all at once
// (type-ahead), and ScriptIdle(n) keeps the keyboard empty for n checks of "is a key
// pending". When the script runs out while the program waits for a key, KeyScriptEnded is
// thrown. A script is looked at for keys at every chance (its look interval is 0).
#pragma once
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/keys.h"
#include "platform/keys.h"

namespace tvx {

struct KeyScriptEnded : std::runtime_error {
    KeyScriptEnded() : std::runtime_error("key script ended") {}
};
constexpr int ScriptIdleBase = 0x100000;
constexpr int ScriptIdle(int checks) { return ScriptIdleBase + checks; }
// The terminal resized to columns x rows, as one keystroke of the script: the console
// takes the size when the key is read, and type-ahead never discards it.
constexpr int ScriptResizeBase = 0x400000;
constexpr int ScriptResize(int columns, int rows) { return ScriptResizeBase + (columns << 12) + rows; }
// A mouse key (KeyWheelUp, KeyWheelDown, KeyClick, KeyDoubleClick) at the screen cell
// (column, row), both from 1, as one keystroke of the script.
constexpr int ScriptMouseBase = 0x2000000;  // above every character key
constexpr int ScriptMouse(int key, int column, int row) {
    return ScriptMouseBase + ((key - 200) << 20) + ((column - 1) << 10) + (row - 1);
}
// A paste of text as one keystroke of the script.
int ScriptPaste(const std::string& text);
void useScriptedKeys(const std::vector<std::vector<int>>& strokes);
void useScriptedKeys(std::initializer_list<int> keys);  // one key per stroke
std::vector<int> keysFromText(const std::string& text);  // characters as KeyCodes
// One stroke: the characters of text and then the keys of tail, all arriving together
// while the program waits for a key (as a fast typist, a paste tool or a slow link sends
// them), not ahead of its read.
std::vector<int> burstOf(const std::string& text, std::initializer_list<int> tail = {});
void useScriptedKeys(const std::vector<int>& keys);
std::size_t scriptedKeysLeft();

}  // namespace tvx

namespace tvx {

// A key source made of four functions, for tests that look at the screen at each read.
class FunctionKeys final : public KeySource {
public:
    FunctionKeys(bool (*pending)(), int (*read)(), void (*flush)(), bool (*waitPending)(int))
        : pending_(pending), read_(read), flush_(flush), wait_(waitPending) {}
    bool pending() override { return pending_(); }
    int read() override { return read_(); }
    void flush() override { flush_(); }
    bool waitPending(int ms) override { return wait_(ms); }
    int lookIntervalMs() const override { return 0; }
    const std::string& pasted() const override { return pasted_ ? pasted_() : KeySource::pasted(); }
    const std::string& (*pasted_)() = nullptr;  // the text of the KeyPaste read last, when set

private:
    bool (*pending_)();
    int (*read_)();
    void (*flush_)();
    bool (*wait_)(int);
};

}  // namespace tvx
