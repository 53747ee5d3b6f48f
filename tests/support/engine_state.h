// The engine's tests work on one request, one file buffer and one set of window buffers,
// under the names the search gives them, and call the folds and the scoring on them.
#pragma once
#include <string>

#include "engine/chars.h"
#include "engine/filebuffer.h"
#include "engine/layout.h"
#include "engine/match.h"
#include "engine/search_options.h"

namespace tvx::test {

struct EngineState {
    PreparedRequest request;
    FileBuffer buffer;
    MatchWindow window;
    int tabWidth = DefaultTabWidth;
};

inline EngineState& engine() {
    static EngineState state;
    return state;
}

inline PreparedRequest& preparedRequest = engine().request;
// A buffer that does not read ahead keeps its view at the front of its store.
inline std::uint8_t (&fileBytes)[FileBufferSize] = *reinterpret_cast<std::uint8_t (*)[FileBufferSize]>(engine().buffer.bytes);
inline FilePos& bufferBase = engine().buffer.base;
inline std::uint8_t (&MatchBuffer)[WindowBufferSize] = engine().window.match;
inline std::uint8_t (&HighlightLevels)[WindowBufferSize] = engine().window.levels;
inline std::uint8_t (&DisplayBuffer)[WindowBufferSize] = engine().window.display;
inline int& tabWidth() { return engine().tabWidth; }

// A random byte that never begins a UTF-8 sequence (the leads 0xC2..0xF4 lose 0x40), for
// the tests that compare the seven-bit layout of bytes with one written out byte by byte.
inline std::uint8_t noLeadByte(unsigned b) {
    b &= 0xFF;
    return static_cast<std::uint8_t>(b >= 0xC2 && b <= 0xF4 ? b - 0x40 : b);
}

inline void prepareRequest(const std::string& text) { tvx::prepareRequest(text, preparedRequest); }
inline void foldStreamWindow(int first, int last) {
    tvx::foldStreamWindow(preparedRequest, engine().buffer, first, last, engine().window);
}
inline void foldFormattedWindow(int first, int last) {
    tvx::foldFormattedWindow(preparedRequest, engine().buffer, first, last, tabWidth(), engine().window);
}
inline void renderStreamWindow(int first, int last) { tvx::renderStreamWindow(engine().buffer, first, last, engine().window); }
inline void renderFormattedWindow(int first, int last) {
    tvx::renderFormattedWindow(engine().buffer, first, last, tabWidth(), engine().window);
}
inline std::int16_t scoreWindow(int length, bool mark) {
    return tvx::scoreWindow(preparedRequest, engine().window, length, mark);
}
inline int highlightThreshold(int flagLevel) {
    return tvx::highlightThreshold(static_cast<FlagLevel>(flagLevel), engine().window);
}

}  // namespace tvx::test
