// Help pages and the sequences in which the screens show them.
#pragma once
#include <span>
#include <string>

namespace tvx {

class Console;

constexpr int HelpContentRows = 20;  // screen rows 2 to 21

// One full page of fixed text. Texts are UTF-8 as written in the source and are shown
// as their code page 437 glyphs.
struct HelpPage {
    const char* title;                  // centred and highlighted over row 1
    const char* rows[HelpContentRows];  // rows 2..21: text of at most 76 characters,
                                        // framed when drawn; nullptr or "" is FrameSide
    const char* navigation;             // row 23, a whole 80-character row
};

enum class HelpTopic { General, Diagram, Errata, MainSearch, Specifications, Utility, Block, SaveDefaults, HitList, LiveSearch };

// The pages a topic shows, in paging order.
std::span<const HelpPage> helpSequence(HelpTopic topic);

// The framed 80-character row (code page 437) for one content text.
std::string helpContentRow(const char* text);

// Shows the first page; Up and Down leaf through the sequence; returns on Esc. An empty
// list returns at once. Callers redraw their own screen afterwards.
void showHelp(Console& con, std::span<const HelpPage> pages);

// showHelp of the topic's sequence.
void showHelpTopic(Console& con, HelpTopic topic);

}  // namespace tvx
