// Code page 437: the glyph of every byte as the PC showed it, and the way back from the
// Unicode text in which screen layouts are written in the source.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tvx {

extern const char32_t Cp437Unicode[256];  // byte 0 shows as a blank

// UTF-8 text to code page 437 bytes: ASCII stays, every other character becomes the byte
// whose glyph it is ('?' when there is none).
std::string cp437(std::string_view utf8);

}  // namespace tvx
