#include "shell/mainscreen.h"

namespace tvx {

// The screen comes with the search screens; until then a call returns at once.
void mainSearchScreen() {}
void computeSearchSignature() {}
void drawFieldLabels() {}

}  // namespace tvx
