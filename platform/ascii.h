// Letter case of ASCII bytes, as the host's names and the program's patterns compare.
#pragma once

namespace tvx {

inline char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

}  // namespace tvx
