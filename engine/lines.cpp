#include "engine/lines.h"

#if defined(__x86_64__) || defined(__i386__)
#define TVX_LINE_VECTORS 1
#include <immintrin.h>
#endif

namespace tvx {

namespace {

#ifdef TVX_LINE_VECTORS

// Each LF subtracts -1 from its byte's counter; at most 255 steps go into the counters
// before they are summed, so none overflows. A step takes 128 bytes into four counters,
// the loop's own work shared out over four loads; a last 64 bytes go into two.
constexpr int MaxBlocks = 255;

// -1 in each of the 32 bytes from text that is an LF, 0 in the others.
__attribute__((target("avx2"))) inline __m256i lineFeedsOf32(const std::uint8_t* text) {
    return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text)),
                             _mm256_set1_epi8(static_cast<char>(LineFeed)));
}

// Two vectors of byte counters summed into four 64-bit lanes.
__attribute__((target("avx2"))) inline __m256i sumOfCounters(__m256i a, __m256i b) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_add_epi64(_mm256_sad_epu8(a, zero), _mm256_sad_epu8(b, zero));
}

// The four lanes' total.
__attribute__((target("avx2"))) inline std::int64_t laneTotal(__m256i lanes) {
    const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    return _mm_cvtsi128_si64(half) + _mm_cvtsi128_si64(_mm_srli_si128(half, 8));
}

__attribute__((target("avx2"))) int countWide(const std::uint8_t* text, int count, int& k) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i total = zero;
    while (k + 128 <= count) {
        __m256i a = zero, b = zero, c = zero, d = zero;
        const int steps = (count - k) / 128 < MaxBlocks ? (count - k) / 128 : MaxBlocks;
        for (const int end = k + steps * 128; k < end; k += 128) {
            a = _mm256_sub_epi8(a, lineFeedsOf32(text + k));
            b = _mm256_sub_epi8(b, lineFeedsOf32(text + k + 32));
            c = _mm256_sub_epi8(c, lineFeedsOf32(text + k + 64));
            d = _mm256_sub_epi8(d, lineFeedsOf32(text + k + 96));
        }
        total = _mm256_add_epi64(total, _mm256_add_epi64(sumOfCounters(a, b), sumOfCounters(c, d)));
    }
    if (k + 64 <= count) {
        total = _mm256_add_epi64(total, sumOfCounters(_mm256_sub_epi8(zero, lineFeedsOf32(text + k)),
                                                      _mm256_sub_epi8(zero, lineFeedsOf32(text + k + 32))));
        k += 64;
    }
    return static_cast<int>(laneTotal(total));
}

__attribute__((target("sse2"))) int countNarrow(const std::uint8_t* text, int count, int& k) {
    const __m128i lf = _mm_set1_epi8(static_cast<char>(LineFeed));
    const __m128i zero = _mm_setzero_si128();
    int lines = 0;
    while (k + 16 <= count) {
        __m128i counters = zero;
        for (int blocks = 0; blocks < MaxBlocks && k + 16 <= count; ++blocks, k += 16)
            counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k)), lf));
        const __m128i sums = _mm_sad_epu8(counters, zero);
        lines += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
    return lines;
}

// A short text, as a window's lines are: the LFs of each 32 bytes subtracted from byte
// counters (a text under ShortText bytes gives each fewer than 255) and summed once, the
// last part read as the 32 bytes that end the text, the ones already counted shifted out.
// count >= 32.
constexpr int ShortText = 2048;
static_assert(ShortText / 32 < 255, "a short text's counters do not overflow");
__attribute__((target("avx2,popcnt"))) int countShort(const std::uint8_t* text, int count) {
    __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256();
    int k = 0;
    for (; k + 64 <= count; k += 64) {
        a = _mm256_sub_epi8(a, lineFeedsOf32(text + k));
        b = _mm256_sub_epi8(b, lineFeedsOf32(text + k + 32));
    }
    if (k + 32 <= count) {
        a = _mm256_sub_epi8(a, lineFeedsOf32(text + k));
        k += 32;
    }
    int lines = static_cast<int>(laneTotal(sumOfCounters(a, b)));
    if (k < count)
        lines += __builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(lineFeedsOf32(text + count - 32))) >>
                                    (32 - (count - k)));
    return lines;
}

bool detectWide() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
const bool wide = detectWide();

#endif

}  // namespace

int countLineEnds(const std::uint8_t* text, int count) {
    int k = 0, lines = 0;
#ifdef TVX_LINE_VECTORS
    if (wide && count >= 32 && count < ShortText) return countShort(text, count);
    if (wide) lines += countWide(text, count, k);
    lines += countNarrow(text, count, k);
#endif
    for (; k < count; ++k) lines += text[k] == LineFeed;
    return lines;
}

}  // namespace tvx
