#include "platform/unicode.h"

#include <utf8proc.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cwchar>
#include <mutex>

namespace tvx {

int decodeUtf8(const std::uint8_t* bytes, int available, char32_t& c) {
    const std::uint8_t lead = bytes[0];
    int length;
    char32_t value, lowest;
    if (lead >= 0xC2 && lead <= 0xDF) {  // 0xC0 and 0xC1 could only start overlong forms
        length = 2;
        value = lead & 0x1F;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (available < length) return 0;
    for (int k = 1; k < length; ++k) {
        if ((bytes[k] & 0xC0) != 0x80) return 0;
        value = value << 6 | (bytes[k] & 0x3F);
    }
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    c = value;
    return length;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int characterColumns(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    const int width = wcwidth(static_cast<wchar_t>(c));
    return width == 1 || width == 2 ? width : 0;
}

namespace {

bool letterOrDigit(utf8proc_int32_t c) {
    switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
        return true;
    default:
        return false;
    }
}

// Whether each character of the planes in use is wide, found a block of characters at a
// time as they are met (the layout asks for every character it places; a text of a few
// such characters should not pay for all 262,144). Any thread may ask: one finds a block,
// the others wait for it.
constexpr char32_t WidthTableEnd = 0x40000;
constexpr char32_t WidthBlock = 1024;
class WideCharacters {
public:
    bool wide(char32_t c) {
        const char32_t block = c / WidthBlock;
        if (!found_[block].load(std::memory_order_acquire)) find(block);
        return (bits_[c / 64] >> (c % 64) & 1) != 0;
    }

private:
    void find(char32_t block) {
        const std::lock_guard<std::mutex> lock(finding_);
        if (found_[block].load(std::memory_order_relaxed)) return;
        for (char32_t c = block * WidthBlock; c < (block + 1) * WidthBlock; ++c)
            if (utf8proc_codepoint_valid(static_cast<utf8proc_int32_t>(c)) &&
                utf8proc_charwidth(static_cast<utf8proc_int32_t>(c)) == 2)
                bits_[c / 64] |= std::uint64_t{1} << (c % 64);
        found_[block].store(true, std::memory_order_release);
    }
    std::array<std::uint64_t, WidthTableEnd / 64> bits_{};
    std::array<std::atomic<bool>, WidthTableEnd / WidthBlock> found_{};
    std::mutex finding_;
};
WideCharacters& wideCharacters() {
    static WideCharacters table;
    return table;
}

}  // namespace

int layoutColumns(char32_t c) {
    if (c < 0x1100) return 1;  // nothing below is wide
    if (c < WidthTableEnd) return wideCharacters().wide(c) ? 2 : 1;
    return 1;
}

int foldedLetters(char32_t c, char32_t* out, int max) {
    const auto code = static_cast<utf8proc_int32_t>(c);
    if (!utf8proc_codepoint_valid(code) || !letterOrDigit(code)) return 0;
    utf8proc_int32_t folded[8];
    const auto options = static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT | UTF8PROC_CASEFOLD |
                                                        UTF8PROC_STRIPMARK);
    const utf8proc_ssize_t n = utf8proc_decompose_char(code, folded, 8, options, nullptr);
    if (n <= 0 || n > 8) return 0;
    int count = 0;
    for (utf8proc_ssize_t k = 0; k < n; ++k) {
        // The stripped marks are gone; anything else that is no letter or digit makes the
        // character none of its own.
        if (!letterOrDigit(folded[k])) return 0;
        if (count == max) return 0;
        out[count++] = static_cast<char32_t>(folded[k]);
    }
    return count;
}

}  // namespace tvx
