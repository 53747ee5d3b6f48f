// The field editor on any text (bytes that may or may not be UTF-8), any field size and
// place, and any keys, on a console that shows UTF-8 or not: nothing is read or written
// outside the text or the screen, the cursor stays where a key can use it, and the text
// holds no more characters than the field takes unless it held them before.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/editor.h"
#include "engine/settings.h"
#include "platform/keys.h"

using namespace tvx;

namespace {

int anyKey(FuzzedDataProvider& in) {
    static const int Keys[] = {0, KeyBackspace, KeyLeft, KeyRight, KeyEnter, KeyEsc, KeyOther, 127};
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return Keys[in.ConsumeIntegralInRange<std::size_t>(0, std::size(Keys) - 1)];
    case 1: return in.ConsumeIntegralInRange(32, 126);
    case 2: return characterKey(in.ConsumeIntegralInRange<char32_t>(0x80, 0x10FFFF));
    default: return in.ConsumeIntegral<int>();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool utf8Locale = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    FuzzedDataProvider in(data, size);
    static Settings settings;
    Console con(settings);
    con.display.unicode = utf8Locale && in.ConsumeBool();
    std::string text = in.ConsumeRandomLengthString(300);
    const int column = in.ConsumeIntegralInRange(1, 80);
    const int row = in.ConsumeIntegralInRange(1, 25);
    const int columns = in.ConsumeIntegralInRange(1, 80);
    const int maxLength = in.ConsumeBool() ? columns : in.ConsumeIntegralInRange(columns, 300);
    int cursor = in.ConsumeBool() ? FieldNotShown : in.ConsumeIntegralInRange(-5, 300);
    FieldScroll scroll{in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange(1, 300)};
    const int before = fieldLength(con, text);
    while (in.remaining_bytes() > 0) {
        const int key = anyKey(in);
        editField(con, {.column = column, .row = row, .columns = columns, .maxLength = maxLength},
                  text, cursor, scroll, in.ConsumeBool(), key);
        if (fieldLength(con, text) > std::max(before, std::min(maxLength, MaxFieldLength))) std::abort();
        if (con.screen.cursorColumn < 1 || con.screen.cursorColumn > con.columns() || con.screen.cursorRow < 1 ||
            con.screen.cursorRow > con.rows())
            std::abort();
        (void)fieldPrefix(con, text, in.ConsumeIntegralInRange(-2, 300), in.ConsumeIntegralInRange(0, 100));
        (void)fitFieldText(con, text, in.ConsumeIntegralInRange(0, 100));
    }
    return 0;
}
