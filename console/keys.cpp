#include "console/keys.h"

#include <deque>

#include "console/screen.h"
#include "platform/terminal.h"

namespace tvx {

namespace {

const KeySource* source = nullptr;

// ---- Scripted keys ---------------------------------------------------------
// The front stroke's keys are what is "typed ahead" right now; later strokes arrive
// only after the program has read from the one before.
std::deque<std::deque<int>> script;
// Pasted texts of scripts, each entry one ScriptPaste stroke: ScriptPasteBase + its index.
constexpr int ScriptPasteBase = 0x200000;
std::vector<std::string> scriptPastes;
std::string scriptPasted;

bool isIdle(int k) { return k >= ScriptIdleBase && k < ScriptPasteBase; }

void dropEmptyFront() {
    while (!script.empty() && script.front().empty()) script.pop_front();
}

bool scriptPending() {
    dropEmptyFront();
    if (script.empty()) return false;
    int& k = script.front().front();
    if (isIdle(k)) {
        if (k == ScriptIdleBase) {
            script.front().pop_front();
            return scriptPending();
        }
        --k;
        return false;
    }
    return true;
}

bool scriptWait(int ms) {
    // A wait stands for time passing: idle checks are used up one per wait.
    for (;;) {
        if (scriptPending()) return true;
        if (script.empty()) {
            if (ms < 0) throw KeyScriptEnded();
            return false;
        }
        if (ms >= 0) return false;
    }
}

int scriptRead() {
    if (!scriptWait(-1)) throw KeyScriptEnded();
    int k = script.front().front();
    script.front().pop_front();
    if (k < ScriptPasteBase) return k;
    scriptPasted = scriptPastes[static_cast<std::size_t>(k - ScriptPasteBase)];
    return KeyPaste;
}

const std::string& scriptPastedText() { return scriptPasted; }

void scriptFlush() {
    // The front stroke may be used up; the next stroke is not typed yet and stays.
    if (script.empty()) return;
    // Only keys already typed are discarded, never an idle stretch or later strokes.
    auto& front = script.front();
    while (!front.empty() && !isIdle(front.front())) front.pop_front();
}

const KeySource scriptedSource{scriptPending, scriptRead, scriptFlush, scriptWait, scriptPastedText};

const KeySource terminalSource{terminalKeyPending, terminalReadKey, terminalFlushKeys, terminalWaitKey,
                               terminalPastedText};

const std::string noText;

int readAnyKey(bool paste) {
    waitForKey();
    int k = source->read();
    flushKeyboard();
    return k == KeyPaste && !paste ? KeyOther : k;
}

}  // namespace

void setKeySource(const KeySource* s) { source = s; }
const KeySource* terminalKeySource() { return &terminalSource; }

void useScriptedKeys(const std::vector<std::vector<int>>& strokes) {
    script.clear();
    for (const auto& s : strokes) script.emplace_back(s.begin(), s.end());
    source = &scriptedSource;
}

void useScriptedKeys(const std::vector<int>& keys) {
    script.clear();
    for (int k : keys) script.push_back({k});
    source = &scriptedSource;
}

void useScriptedKeys(std::initializer_list<int> keys) { useScriptedKeys(std::vector<int>(keys)); }

std::vector<int> keysFromText(const std::string& text) {
    std::vector<int> keys;
    for (unsigned char c : text) keys.push_back(c);
    return keys;
}

int ScriptPaste(const std::string& text) {
    scriptPastes.push_back(text);
    return ScriptPasteBase + static_cast<int>(scriptPastes.size() - 1);
}

std::size_t scriptedKeysLeft() {
    std::size_t n = 0;
    for (const auto& s : script)
        for (int k : s)
            if (!isIdle(k)) ++n;
    return n;
}

bool keyPending() { return source && source->pending(); }

bool waitKeyPending(int ms) {
    refreshScreen(true);
    if (!source) {
        if (ms < 0) throw KeyScriptEnded();  // nothing could ever arrive
        return false;
    }
    return source->waitPending(ms);
}

void flushKeyboard() {
    if (source) source->flush();
}

void forceNumLockOff() {}

void waitForKey() {
    forceNumLockOff();
    waitKeyPending(-1);
}

int readKey() { return readAnyKey(false); }

int readTextKey() { return readAnyKey(true); }

const std::string& pastedText() { return source && source->pasted ? source->pasted() : noText; }

int readChoiceKey() {
    for (;;) {
        int k = readKey();
        if (k == KeyEnter || k == KeyUp || k == KeyDown || k == KeyEsc) {
            flushKeyboard();
            return k;
        }
    }
}

}  // namespace tvx
