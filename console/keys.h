// Where the console's keys come from: the key source, and the terminal's own.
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
// The keys typed at the terminal.
KeySource& terminalKeySource();

}  // namespace tvx
