#include "engine/lines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tvx {

int countLineEnds(const std::uint8_t* text, int count) {
    int k = 0, lines = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8(static_cast<char>(LineFeed));
    for (; k + 16 <= count; k += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
        lines += __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, lf))));
    }
#endif
    for (; k < count; ++k) lines += text[k] == LineFeed;
    return lines;
}

}  // namespace tvx
