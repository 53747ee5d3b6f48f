#include "console/keys.h"

#include <stdexcept>

#include "console/screen.h"
#include "platform/terminal.h"

namespace tvx {

namespace {

const std::string noText;

// Keys typed at the terminal. Busy work looks at them every 15 ms: often enough that Esc
// acts at once, rarely enough that looking costs nothing.
class TerminalKeys final : public KeySource {
public:
    bool pending() override { return terminalKeyPending(); }
    int read() override { return terminalReadKey(); }
    void flush() override { terminalFlushKeys(); }
    bool waitPending(int ms) override { return terminalWaitKey(ms); }
    int lookIntervalMs() const override { return 15; }
    const std::string& pasted() const override { return terminalPastedText(); }
    MouseCell mouseCell() const override { return terminalMouseCell(); }
};

TerminalKeys terminalKeys;
// The process's one key source binding, set at start.
KeySource* source = nullptr;

int readAnyKey(bool paste) {
    waitForKey();
    int k = source->read();
    if (k != KeyResize) flushKeyboard();  // a resize is typed by no one: the keys after it stay
    return k == KeyPaste && !paste ? KeyOther : k;
}

}  // namespace

const std::string& KeySource::pasted() const { return noText; }
MouseCell KeySource::mouseCell() const { return {}; }

void setKeySource(KeySource* s) { source = s; }
KeySource& terminalKeySource() { return terminalKeys; }
int keyLookIntervalMs() { return source ? source->lookIntervalMs() : 0; }

bool keyPending() { return source && source->pending(); }

bool waitKeyPending(int ms) {
    refreshScreen(true);
    if (!source) {
        if (ms < 0) throw std::logic_error("waiting for a key without a key source");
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

const std::string& pastedText() { return source ? source->pasted() : noText; }
MouseCell mouseCell() { return source ? source->mouseCell() : MouseCell{}; }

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
