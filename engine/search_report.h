// What tolvenix-search writes: one line per hit, best first, and a line on the files that
// could not be searched. Names are written escaped, so every line is one line.
#pragma once
#include <cstdio>
#include <string>

namespace tvx {

struct HitList;

// text with "\" as \\, TAB, LF and CR as \t, \n and \r, every other control byte and DEL
// as \xNN (two lower-case hex digits); every other byte as it is.
std::string escapedForLine(const std::string& text);

// A sorted hit list on out ("score<TAB>offset<TAB>host path"), then, when some selected
// files were gone or could not be opened, or some directories could not be listed, their
// count on err. False when out failed.
bool writeSearchReport(const HitList& hits, int filesNotSearched, std::FILE* out, std::FILE* err);

}  // namespace tvx
