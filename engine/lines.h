// Lines as editors and pagers count them: each LF ends one, so a CR LF pair is one line
// end and a lone CR none.
#pragma once
#include <cstdint>

namespace tvx {

constexpr std::uint8_t LineFeed = 0x0A;

// The number of LF bytes in text[0..count-1]; 0 when count <= 0.
int countLineEnds(const std::uint8_t* text, int count);

}  // namespace tvx
