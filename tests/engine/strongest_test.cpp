#include "engine/strongest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/chars.h"
#include "engine/filebuffer.h"
#include "engine/lines.h"

namespace tvx {
namespace {

struct Scored {
    PreparedRequest request;
    FileBuffer buffer;
    MatchWindow window;
};

// The window of text scored with marking against request, as the search places a hit.
std::unique_ptr<Scored> scored(const std::string& request, const std::string& text) {
    auto s = std::make_unique<Scored>();
    prepareRequest(request, s->request);
    std::memcpy(s->buffer.bytes, text.data(), text.size());
    foldStreamWindow(s->request, s->buffer, 0, static_cast<int>(text.size()) - 1, s->window);
    scoreWindow(s->request, s->window, static_cast<int>(text.size()), true);
    return s;
}

// The line that holds the most strongly matched letters, ties to the first; its column is
// that of its first strong letter.
TEST(StrongestMatch, TheLineWithTheMostStrongLettersFirstOfEqualOnes) {
    struct Case {
        const char* name;
        std::string request, text;
        int line, column;  // 1-based, in the window
    } cases[] = {
        {"a weak run on line 1, the whole words on line 6", "elephant parade",
         "par\nfiller\nfiller\nfiller\nfiller\nan elephant parade\n", 6, 4},
        {"equal lines: the first", "parade", "a parade\nthe parade\n", 1, 3},
        {"more strong letters outweigh a higher level", "elephants parade",
         "elephants\nparade and parade\n", 2, 1},
        {"one word each line, all words on the last", "elephants on parade",
         "elephants\nwent by\nthe elephants on parade\n", 3, 5},
        {"no match above medium: every matched letter counts", "elefant parrade",
         "elephants\non parade, a parade\n", 2, 4},
        {"medium runs do not count beside strong ones", "parade carnival",
         "arad arad arad\ncarnival\n", 2, 1},
        {"a CR LF file counts its lines by LF", "zebra crossing", "one\r\ntwo\r\nzebra crossing\r\n", 3, 1},
        {"no line end at all", "zebra", "a zebra", 1, 3},
        {"nothing matched: the window's first byte", "zebra", "none here\nnor here\n", 1, 1},
        {"the strong line after empty ones", "zebra", "\n\n\nzebra\n\n", 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = scored(c.request, c.text);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.text.data());
        const StrongestMatch m = strongestMatch(s->window, bytes, static_cast<int>(c.text.size()));
        EXPECT_EQ(m.lineEnds + 1, c.line);
        EXPECT_EQ(m.lineEnds, countLineEnds(bytes, m.index));
        const std::size_t lineStart = m.lineEnds == 0 ? 0 : c.text.rfind('\n', m.index) + 1;
        EXPECT_EQ(static_cast<int>(m.index - lineStart) + 1, c.column);
    }
}

TEST(StrongestMatch, MarkedRunsAreTheLettersAboveTheThreshold) {
    auto s = scored("elefant parrade", "The elephants on parade were big.");
    // Levels: 7 on ELE and ANT of ELEPHANTS, 7 on PA and 10 on RADE of PARADE.
    using Runs = std::vector<std::pair<int, int>>;
    EXPECT_EQ(markedRuns(s->window, 0, 32, 0), (Runs{{4, 7}, {9, 12}, {17, 23}}));
    EXPECT_EQ(markedRuns(s->window, 0, 32, 8), (Runs{{19, 23}}));
    EXPECT_EQ(markedRuns(s->window, 5, 20, 0), (Runs{{5, 7}, {9, 12}, {17, 21}}));  // cut to the range
}

}  // namespace
}  // namespace tvx
