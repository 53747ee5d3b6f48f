// Help pages and the sequences in which the screens show them.
#pragma once

namespace tvx {

enum class HelpTopic { General, Diagram, Errata, MainSearch, Specifications, Utility, Block };

// Shows the topic's pages from the first one; returns on Esc. Callers redraw afterwards.
void showHelpTopic(HelpTopic topic);

}  // namespace tvx
