// The file-choice rules of a search that reads every file as it is, as the search did
// before it had them: for the tests of what lies behind the choice (matching, cutting,
// scoring), whose corpora hold NUL bytes, links and compressed names by chance.
#pragma once
#include "engine/search_options.h"

namespace tvx::test {

inline FileChoiceRules everyFileAsItIs() {
    FileChoiceRules r;
    r.skipBinary = false;
    r.ignoreFiles = false;
    r.followLinks = true;
    r.includeHidden = false;
    r.decompress = false;
    return r;
}

}  // namespace tvx::test
