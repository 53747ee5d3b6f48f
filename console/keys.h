// Key reading: the key source (the terminal, or another that a test gives), readKey and
// readChoiceKey.
#pragma once
#include <string>

#include "platform/keys.h"

namespace tvx {

class KeySource {
public:
    virtual ~KeySource() = default;
    virtual bool pending() = 0;               // a keystroke is waiting (does not wait)
    virtual int read() = 0;                   // the next KeyCode; waits when none is pending
    virtual void flush() = 0;                 // discards every pending keystroke
    virtual bool waitPending(int ms) = 0;     // waits up to ms (negative: forever); true when one is pending
    // How long busy work may go between two looks at the keys: a terminal's keys are
    // worth a look every few milliseconds; 0 means at every chance.
    virtual int lookIntervalMs() const = 0;
    // The text of the KeyPaste read last.
    virtual const std::string& pasted() const;
    // The cell of the mouse key read last (none after any other key).
    virtual MouseCell mouseCell() const;
};
// The source every read below uses; nullptr: no key is ever pending, and a wait for one
// is a fault of the caller.
void setKeySource(KeySource* source);
KeySource& terminalKeySource();
// How often long work looks at the keys of the source in use (0 without one).
int keyLookIntervalMs();

bool keyPending();
bool waitKeyPending(int ms);  // forces a screen refresh first
void flushKeyboard();
void forceNumLockOff();       // nothing to do on a terminal
int readKey();      // a paste reads as one key of code -1
int readTextKey();  // as readKey, for a text field: a paste reads as KeyPaste
const std::string& pastedText();  // the text of the KeyPaste that readTextKey returned last
MouseCell mouseCell();            // the cell of the mouse key read last
int readChoiceKey();
void waitForKey();            // waits until a keystroke is pending; does not read it

// Reads every key already typed, one readKey at a time (each read discards the rest of
// what was typed with it), and hands each to take.
template <typename Take>
void readPendingKeys(Take take) {
    while (keyPending()) take(readKey());
}

}  // namespace tvx
