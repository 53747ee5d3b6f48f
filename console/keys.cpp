#include "console/keys.h"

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

}  // namespace

const std::string& KeySource::pasted() const { return noText; }
MouseCell KeySource::mouseCell() const { return {}; }

KeySource& terminalKeySource() {
    // Stateless: the terminal's keys are the process's own (its state is the platform's).
    static TerminalKeys terminalKeys;
    return terminalKeys;
}

}  // namespace tvx
