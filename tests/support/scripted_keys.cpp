#include "support/scripted_keys.h"

#include "console/console.h"
#include "support/console_state.h"

#include <deque>

#include "console/keys.h"

namespace tvx {

namespace {

// Pasted texts of scripts, each entry one ScriptPaste stroke: ScriptPasteBase + its index.
constexpr int ScriptPasteBase = 0x200000;
static_assert(ScriptPasteBase + 0x100000 < KeyCharacter, "character keys stand above the script's own");
std::vector<std::string> scriptPastes;

bool isIdle(int k) { return k >= ScriptIdleBase && k < ScriptPasteBase; }
bool isResize(int k) { return k >= ScriptResizeBase && k < KeyCharacter; }
bool isMouse(int k) { return k >= ScriptMouseBase; }

// The front stroke's keys are what is "typed ahead" right now; later strokes arrive
// only after the program has read from the one before.
class ScriptedKeys final : public KeySource {
public:
    std::deque<std::deque<int>> script;

    bool pending() override {
        dropEmptyFront();
        if (script.empty()) return false;
        int& k = script.front().front();
        if (isIdle(k)) {
            if (k == ScriptIdleBase) {
                script.front().pop_front();
                return pending();
            }
            --k;
            return false;
        }
        return true;
    }

    bool waitPending(int ms) override {
        // A wait stands for time passing: idle checks are used up one per wait.
        for (;;) {
            if (pending()) return true;
            if (script.empty()) {
                if (ms < 0) throw KeyScriptEnded();
                return false;
            }
            if (ms >= 0) return false;
        }
    }

    int read() override {
        if (!waitPending(-1)) throw KeyScriptEnded();
        int k = script.front().front();
        script.front().pop_front();
        mouseCell_ = MouseCell{};
        if (isMouse(k)) {
            const int m = k - ScriptMouseBase;
            mouseCell_ = MouseCell{(m >> 10) & 0x3FF, m & 0x3FF};
            return 200 + (m >> 20);
        }
        if (isResize(k)) {
            // The terminal's new size reaches the console as the program reads the key.
            const int size = k - ScriptResizeBase;
            test::console().resize(size >> 12, size & 0xFFF);
            return KeyResize;
        }
        if (k < ScriptPasteBase || isCharacterKey(k)) return k;
        pastedText_ = scriptPastes[static_cast<std::size_t>(k - ScriptPasteBase)];
        return KeyPaste;
    }

    const std::string& pasted() const override { return pastedText_; }
    MouseCell mouseCell() const override { return mouseCell_; }

    void flush() override {
        // The front stroke may be used up; the next stroke is not typed yet and stays.
        if (script.empty()) return;
        // Only keys already typed are discarded, never an idle stretch or later strokes.
        auto& front = script.front();
        while (!front.empty() && !isIdle(front.front()) && !isResize(front.front())) front.pop_front();
    }

    int lookIntervalMs() const override { return 0; }

private:
    std::string pastedText_;
    MouseCell mouseCell_;
    void dropEmptyFront() {
        while (!script.empty() && script.front().empty()) script.pop_front();
    }
};

ScriptedKeys scripted;

}  // namespace

void useScriptedKeys(const std::vector<std::vector<int>>& strokes) {
    scripted.script.clear();
    for (const auto& s : strokes) scripted.script.emplace_back(s.begin(), s.end());
    test::console().setKeySource(&scripted);
}

void useScriptedKeys(const std::vector<int>& keys) {
    scripted.script.clear();
    for (int k : keys) scripted.script.push_back({k});
    test::console().setKeySource(&scripted);
}

void useScriptedKeys(std::initializer_list<int> keys) { useScriptedKeys(std::vector<int>(keys)); }

std::vector<int> keysFromText(const std::string& text) {
    std::vector<int> keys;
    for (unsigned char c : text) keys.push_back(c);
    return keys;
}

std::vector<int> burstOf(const std::string& text, std::initializer_list<int> tail) {
    std::vector<int> keys{ScriptIdle(1)};
    for (int k : keysFromText(text)) keys.push_back(k);
    keys.insert(keys.end(), tail);
    return keys;
}

int ScriptPaste(const std::string& text) {
    scriptPastes.push_back(text);
    return ScriptPasteBase + static_cast<int>(scriptPastes.size() - 1);
}

std::size_t scriptedKeysLeft() {
    std::size_t n = 0;
    for (const auto& s : scripted.script)
        for (int k : s)
            if (!isIdle(k)) ++n;
    return n;
}

}  // namespace tvx
