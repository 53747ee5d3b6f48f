#include "shell/help.h"

namespace tvx {

// The pages come with the help screens; until then a call returns at once.
void showHelpTopic(HelpTopic) {}

}  // namespace tvx
