// The search request typed on the main search screen.
#pragma once
#include <cstdint>
#include <string>

#include "console/editor.h"

namespace tvx {

enum class ActiveField { SearchText, FileSpec };

struct SearchRequest {
    std::string searchText;  // at most 80 characters; 50 can be typed
    std::string fileSpec;    // up to MaxFileSpecLength, 12 shown at a time; empty: none
    ActiveField activeField = ActiveField::SearchText;
    int searchTextCursor = FieldNotShown;
    int fileSpecCursor = FieldNotShown;
    FieldScroll fileSpecScroll;  // the file spec field shows its text from here
    bool fileSpecInvalid = false;
    std::int32_t searchSignature = 1;
    std::int32_t lastSearchSignature = 0;
};

}  // namespace tvx
