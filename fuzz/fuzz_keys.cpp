// The key reader's buffer on any bytes arriving in any pieces, with the wait for a lone
// Esc over or not, keys taken and type-ahead discarded in any order: nothing is read or
// written outside the buffers, and whatever is held stays within them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/keydecode.h"
#include "platform/keys.h"

using namespace tvx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    KeyInput input;
    KeyTable table;
    addKeySequence(table, "\x1b[M", KeyF1);
    addKeySequence(table, "\x1bOA", KeyUp);
    std::string pasted;
    while (in.remaining_bytes() > 0) {
        const std::vector<std::uint8_t> piece = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 40));
        keyInputAppend(input, piece.data(), piece.size());
        const bool timedOut = in.ConsumeBool();
        const KeyTable* extra = in.ConsumeBool() ? &table : nullptr;
        const bool pending = keyInputHasKey(input, extra, timedOut);
        keyInputUnfinished(input, extra);
        int code = 0;
        MouseCell cell;
        const bool took = keyInputTake(input, extra, timedOut, code, &pasted, &cell);
        if (pending != took) std::abort();  // a key is pending exactly when one can be taken
        if (took && code == KeyNone) std::abort();
        if (took && (code == KeyClick || code == KeyWheelUp || code == KeyWheelDown) && (cell.column < 0 || cell.row < 0))
            std::abort();
        if (in.ConsumeBool()) keyInputDiscard(input);
        if (input.count > KeyInput::Capacity || input.reportCutLength >= MouseReportMax ||
            pasted.size() > KeyInput::Capacity)
            std::abort();
    }
    return 0;
}
