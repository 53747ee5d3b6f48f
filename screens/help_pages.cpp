// The fixed text of the help pages. Content rows are written as their text only; the
// frame is added when a page is drawn (help.cpp).
#include "screens/help.h"

namespace tvx {

namespace {

// Navigation rows carry their own side bars because drawHelpPage passes them to centredRow and not
// to helpContentRow, which would frame, pad and cut them. The width must therefore be right in the
// literal itself: two bars with 78 cells between them. Count characters and not bytes, as a bar
// takes three bytes in UTF-8 but one in code page 437. This row names only DOWNARROW, since
// showHelp ignores Up while the page index is 0.
const char* const NavOpeningFirst =
    "║ --- Press ESC to return to the Opening Screen, DOWNARROW for next screen --- ║";
// For a page with a neighbour on both sides, where showHelp accepts Up as well as Down. In a
// sequence of three that is index 1 alone.
const char* const NavOpeningMiddle =
    "║ Press ESC to return to the Opening Screen, UP/DWNARROW for prev/next screen  ║";
// Paging does not wrap: on the last page i + 1 < pages.size() fails and Down does nothing, so only
// UPARROW is offered. When a page is added behind the last one, this row moves to the new page and
// the old one takes the middle row.
const char* const NavOpeningLast =
    "║ -- Press ESC to return to the Opening Screen, UPARROW for previous screen -- ║";
// The screen's name is fixed in the page data. showHelp merely returns on Esc and does not know
// what is drawn next, so a topic opened from a different screen would need a navigation row of its
// own.
const char* const NavMainFirst =
    "║  Press ESC to return to the Main Search Screen, DOWNARROW for next screen.   ║";
// "the" is left out before the screen's name to keep the width: the row is exactly 80 cells as it
// stands and would be 84 with the word and its blank.
const char* const NavMainMiddle =
    "║ Press ESC to return to Main Search Screen, UP/DWNARROW for prev/next screen. ║";
// The sentence takes 75 cells, so one blank before it and two after it make up the 78 between the
// bars. Rewording it means counting these blanks again.
const char* const NavMainLast =
    "║ Press ESC to return to the Main Search Screen, UPARROW for previous screen.  ║";
// Dashes fill what the sentence leaves. It has 50 cells, so 28 remain: a blank, 12 dashes and a
// blank on either side. No paging key is named because the sequence has one page, on which Up and
// Down do nothing.
const char* const NavUtility =
    "║ ------------ Press ESC to return to the Utility Settings Screen ------------ ║";
const char* const NavSpecifications =
    "║ --------- Press ESC to return to the Search Specifications Screen ---------- ║";
// A sequence of two pages needs a first and a last row but no middle one. A third page would need
// a middle row as well, since its second page could be left in both directions.
const char* const NavSpecificationsFirst =
    "║ Press ESC to return to Search Specifications Screen, DOWNARROW for next page ║";
// "prev." is shortened and "the" is left out so that the long screen name fits. Two blanks at the
// end bring the text to 78 cells.
const char* const NavSpecificationsLast =
    "║ Press ESC to return to Search Specifications Screen, UPARROW for prev. page  ║";
// The sentence is as long as that of the Utility Settings row, 50 cells, so the same 12 dashes on
// either side fit.
const char* const NavBlock =
    "║ ------------ Press ESC to return to the Block Mark/Print Screen ------------ ║";
// Shared by the Diagram and Errata pages, both sequences of one page. The General pages also
// return to the Opening Screen but can be paged, so they use the three rows above that name the
// arrow keys.
const char* const NavOpening =
    "║ ---------------- Press ESC to return to the Opening Screen ----------------- ║";
// The sentence has 49 cells, an odd number, so the dashes cannot be equal: 12 stand on the left
// and 13 on the right, which with four blanks gives 78.
const char* const NavSaveDefaults =
    "║ ------------ Press ESC to return to the Saving Defaults Screen ------------- ║";

const char* const NavHitList =
    "║ --------------- Press ESC to return to the Main Search Screen -------------- ║";

// A sentence of 45 cells leaves 33: four blanks and 29 dashes, 15 on the left and 14 on the right.
const char* const NavLiveSearch =
    "║ --------------- Press ESC to return to the Live Search Screen -------------- ║";

// The page order in the array is the paging order, and "PG. 1 OF 3" is plain text that nothing
// counts. Adding, removing or moving a page means correcting the numbers in all the titles and the
// navigation rows as well. A leading nullptr leaves screen row 2 blank under the title. Rows not
// listed at the end become nullptr too and are drawn as empty framed rows: the second page lists
// 12, which fill screen rows 2 to 13, and rows 14 to 21 stay blank.
const HelpPage GeneralPages[] = {
    {" GENERAL TOLVENIX INFORMATION - PG. 1 OF 3 ",
     {
         nullptr,
         "Tolvenix does \"fuzzy-match\" file searching: it finds things that only",
         "approximately match your request.  A request for \"elefant parrade\" flags",
         "\"elephants on parade\".  Type the words as near as you can remember them.",
         "",
         "The items found are shown best matches first, so what you are looking for",
         "is most likely among the first few items.",
         "",
         "Tolvenix searches one file, all files in a directory (and the directories",
         "below it, if you wish), or all files on the whole drive.  A found item can",
         "be scrolled through in its file, and sections of it can be clipped out to",
         "be printed or saved to a disk file.",
         "",
         "There is no indexing of the disk and no index file: every search reads the",
         "files afresh, so nothing has to be prepared or kept up to date.",
         "",
         "You can save your own default settings (screen colours, the initial search",
         "path, file names to include in every search), and Tolvenix then starts",
         "with them every time.",
     },
     NavOpeningFirst},
    {" GENERAL TOLVENIX INFORMATION - PG. 2 OF 3 ",
     {
         nullptr,
         "Tolvenix only reads files: it never writes to or alters a file it searches.",
         "It searches any file, text-based or not: word-processor and database files",
         "as well as program files such as .EXE and .COM, so it finds notices",
         "embedded in programs, keyword lists and the like.",
         "",
         "Virtually every screen has a help screen on F1.  Where the terminal keeps",
         "the function keys for itself, ALT-1 ... ALT-0 stand in for F1 ... F10.",
         "",
         "A simple search: go to the Main Search Screen (from here press ESC, then",
         "the Spacebar), enter the text and the file name(s), and press F10.  There",
         "is more in the help of the Main Search Screen.",
     },
     NavOpeningMiddle},
    {" GENERAL TOLVENIX INFORMATION - PG. 3 OF 3 ",
     {
         nullptr,
         "SOME TYPICAL APPLICATIONS",
         "",
         "An office needs the records of a client but cannot find any file about",
         "him.  A search for his name, spelled as well as anyone remembers it, turns",
         "up the letters and notes that mention him, wherever they were filed.",
         "",
         "A programmer with a question about his compiler searched its directory",
         "and its 29 child directories, and found the answer in a READ.ME file.",
         "",
         "Genealogy: the written form of a name changes over the years and from",
         "clerk to clerk.  A request that combines the name, a state and a street",
         "finds the records however the name was spelled.",
         "",
         "An old letter: you wrote to a person whose first name may have been",
         "written in another form, and the name of the file is long forgotten.",
         "Type the names and a few words you remember, search all the files, and",
         "the letter is likely to be among the first items shown.",
     },
     NavOpeningLast},
};

// The second page lists all 20 rows, so it has no room left: one more string would not compile,
// and a new line must replace another or go to a page with free rows, such as the first or third
// with 16 each. A missing comma is more treacherous: C++ joins the two neighbouring literals into
// one row, which helpContentRow then cuts at 76 cells, and the rows below move up by one.
const HelpPage MainPages[] = {
    {" MAIN SEARCH HELP SCREEN - PG. 1 OF 3 ",
     {
         "BASIC SEARCHING needs at least two things: the file(s) and the text.",
         "",
         "For example, type a name you know is on the disk at \"Search for:\", press",
         "ENTER, type the file spec *.* and press F10.  Edit either field with",
         "BACKSPACE and the left and right arrow keys.  For the next search, change",
         "the text or the file spec and press F10 again.",
         "",
         "The file spec field takes a file name or pattern such as *.TXT, *.json or",
         "CMakeLists.txt, several separated by ; (*.c;*.h), but no drive or path.",
         "Where the search starts, whether lower directories are searched too, and",
         "what a search leaves out are set on the Search Specifications Screen (F2).",
         "",
         "ENTER moves the cursor between \"Search for:\" and \"File spec:\".  On",
         "\"File spec:\" a box pops up with a summary of the search specifications;",
         "an up or down arrow key or ENTER makes it vanish, and F2 changes the",
         "specifications.",
     },
     NavMainFirst},
    {" MAIN SEARCH HELP SCREEN - PG. 2 OF 3 ",
     {
         "F10 starts a search.  The name of each file is shown while it is scanned,",
         "and ESC halts the search at any time.  Tolvenix keeps the 200 best",
         "matches and shows them best first: perfect matches, then close ones.",
         "",
         "When viewing, the matched words and word portions are shown in reverse",
         "video.  F5 and F6 hop back and forth among the items found; ALT-F5 or",
         "CTRL-F5 hops to the first item, ALT-F6 or CTRL-F6 to the last.  The up",
         "and down arrows, HOME/END and PGUP/PGDN scroll the text.",
         "",
         "F7 (ALT-7) lists the items found, one a row; F9 (ALT-9) searches live.",
         "F8 (or ALT-8) opens the item's file in your editor at the line of its",
         "strongest match: $VISUAL, else $EDITOR, else $PAGER, else less, or vi.",
         "",
         "UTF-8 text shows as its characters where the terminal shows UTF-8; other",
         "bytes lose their high bit, and those still not printable show as blanks.",
         "Binary files are left out unless Binary: In (F2, then F7) brings them in.",
         "",
         "The text is shown in Formatted or Stream mode.  \"MODE:\" at the bottom",
         "right shows the current search/display mode, which is set on the Utility",
         "Settings Screen (F3).",
     },
     NavMainMiddle},
    {" MAIN SEARCH HELP SCREEN - PG. 3 OF 3 ",
     {
         "NOTES FOR MORE EFFICIENT SEARCHING",
         "",
         "The search is case-blind, in your request and in the text searched.",
         "Word order does not matter: \"Hot dog\" and \"dog hot\" are the same.",
         "Leave out junk words such as \"and\" and \"the\".",
         "",
         "Stream mode searches nearly twice as fast as Formatted mode, but its",
         "display ignores tabs and line ends.",
         "",
         "Large files you see scrolling past whose names or extensions you never",
         "want belong in the Skip List (Search Specifications Screen).  The usual",
         "choice is the named file(s) blocked by the Skip List, and good use of the",
         "Skip List is the biggest single speed-up.",
         "",
         "With the Skip and Scan Lists and the right mode set up, the files you",
         "search often need no file name at all: the Scan List supplies them.",
     },
     NavMainLast},
};

const HelpPage SpecificationsPages[] = {
    {" SEARCH SPECIFICATIONS HELP SCREEN - PG. 1 OF 2 ",
     {
         "F2  Where the search begins; empty means the current drive and directory.",
         "    C:\\HOME\\USER is /home/user (drive C: is this machine's /; letter case",
         "    need not match).  A path of this machine is taken exactly as typed:",
         "    /usr/share/doc, ~/notes (your home), ./sub (from the current directory).",
         "F3  The area searched: the start directory only, the start directory and",
         "    the directories below it, or the whole drive.  Example: C:\\TEST has",
         "    the two child directories \\HARDWARE and \\SOFTWARE; starting at",
         "    C:\\TEST, the first choice searches C:\\TEST alone, the second all three.",
         "F4  Which combination of the Main Search Screen's file spec, the Skip List",
         "    and the Scan List is read or skipped.",
         "F5  The Skip List: names skipped when F4 enables it.  Do not put *.* here.",
         "    A name ending in \\ or / (BUILD\\ node_modules/) is a directory skipped.",
         "F6  The Scan List: names searched in addition to the Main Search Screen's",
         "    file spec when F4 enables it (*.* is allowed).  A name on both active",
         "    lists is not searched: the Skip List wins.",
         "F7  What the search leaves out (see the next page).",
         "F10 Saves all user-settable choices to disk as the new defaults.",
         "Names may be long and hold several periods or none: *.json, *.tar.gz,",
         "CMakeLists.txt, Makefile.  The file spec may hold several, separated by ;",
         "(*.c;*.h;Makefile); * alone is every name.",
     },
     NavSpecificationsFirst},
    {" SEARCH SPECIFICATIONS HELP SCREEN - PG. 2 OF 2 ",
     {
         "F7  What the search leaves out.  Left and Right choose, Up and Down change:",
         "  Binary: Out  A file with a NUL byte in its first 25,600 bytes is not",
         "               searched; one with a NUL further on is searched up to it.",
         "  Ignored: Out What git leaves out: .gitignore files inside a git work",
         "               tree, its .git/info/exclude, and .ignore files anywhere.",
         "  Hidden: Out  Names that begin with a period.  A file spec pattern that",
         "               begins with one (.bashrc, .*rc) names such files anyway.",
         "  Links: Out   Symbolic links to files.  Links to directories are never",
         "               entered, so a search cannot loop or leave its tree.",
         "  Compressed: Text  .gz .bz2 .xz .lzma and .zst files are read as the text",
         "               they hold; the viewer and the block show that text.",
         "",
         "Each choice to In (or Stored) brings those files back.  A search counts",
         "what each rule left out and shows it on the progress screen at its end.",
         "",
         "These choices are saved with the defaults in your defaults file",
         "(~/.config/tolvenix/defaults), after the settings the program file holds.",
     },
     NavSpecificationsLast},
};

// All 20 rows are in use. The entries follow the function keys from F2 to F10, with continuation
// lines indented by four blanks to stand under the text behind the key. The list of ports is
// repeated in shorter form on the Block page, so a change to the devices concerns both.
const HelpPage UtilityPages[] = {
    {" UTILITY SETTINGS HELP SCREEN ",
     {
         "F2  Whether and how often Tolvenix beeps at the end of a search.",
         "F3  Whether warning messages beep.",
         "F4  Tabs show as 1 to 9 blanks (in Formatted mode only).",
         "F5  The printer.  Without its device an LPT port prints with lp (else lpr):",
         "      LPT1  /dev/lp0, else the spooler's default destination",
         "      LPT2  /dev/lp1, else the destination named by TOLVENIX_LPT2",
         "      LPT3  /dev/lp2, else the destination named by TOLVENIX_LPT3",
         "    COM1-COM4 are /dev/ttyS0-/dev/ttyS3; set the speed first (stty -F",
         "    /dev/ttyS0 9600); with stty crtscts the printer must hold CTS true.",
         "F6  The printer left margin: 0 to 30 blanks before every line printed.",
         "F7  The mode.  Stream searches fastest but ignores tabs and line ends, so",
         "    its display is ugly; Formatted is 50% slower but shows the text",
         "    normally.  Text searched in Stream mode and viewed in Formatted mode",
         "    may have its match below the screen.  A word found in 4 places in each",
         "    of 5 files gives 20 items in the multiple-match modes and 5 (the best",
         "    of each file) in the one-match modes.",
         "F8  Highlighting changes only which words are highlighted, not their scores.",
         "F9  Colours.  A monochrome display gets colour 0 unless the default is 0-2;",
         "    the argument C (colour) or M (monochrome) overrides the detection.",
         "F10 Saves all user-settable choices to disk as the new defaults.",
     },
     NavUtility},
};

// F6 marks the line after the block, so the end is exclusive: with F5 on one line and F6 three
// lines below it, three lines are sent, not four. The wording must keep this, as it agrees with
// the rule markEnd > markStart for a complete block. All 20 rows are in use.
const HelpPage BlockPages[] = {
    {" BLOCK MARK/PRINT HELP ",
     {
         "This screen marks a block of text and sends it to a printer, or writes",
         "or appends it to a disk file.",
         "",
         "F5 marks the first line of the block (the line at the cursor), F6 the",
         "line after the last one.  The block shows in reverse video.  F9 sends it",
         "to a disk file, F10 to the printer.",
         "",
         "POSSIBLE PROBLEMS",
         "",
         "A printer that is not at the port shown must be selected on the Utility",
         "Settings Screen and saved there.  LPT1-LPT3 are the devices /dev/lp0 to",
         "/dev/lp2, or the print spooler where the device is missing (the Utility",
         "Settings help tells which); COM1-COM4 are /dev/ttyS0 to /dev/ttyS3.",
         "",
         "A printer that stalls (out of paper, off-line) frees Tolvenix within 90",
         "seconds without any action on your part.",
         "",
         "A serial port's settings must be made before Tolvenix is run, e.g. with",
         "stty -F /dev/ttyS0 9600.  With hardware handshaking set (stty crtscts)",
         "a serial printer must hold CTS true.",
     },
     NavBlock},
};

// The drawing relies on helpContentRow converting to code page 437 before it pads or cuts to 76:
// the line glyphs take three bytes each in UTF-8, and a cut by bytes would lose the right-hand
// boxes. Stems must share a column from row to row. The middle one is at text offset 37, and the
// four branches are at 9, 28, 47 and 66, 19 apart, so moving one box means moving its key label,
// its stem and the joint above it.
const HelpPage DiagramPages[] = {
    {" TOLVENIX PROGRAM DIAGRAM SCREEN ",
     {
         nullptr,
         "                          ┌─────────────────────┐",
         "                          │    Opening Screen   │ ◄── you were just here",
         "                          └──────────┬──────────┘",
         "                                     │ SPACEBAR",
         "                          ┌──────────┴──────────┐",
         "                          │  Main Search Screen │",
         "                          └──────────┬──────────┘",
         "         ┌──────────────────┬────────┴─────────┬──────────────────┐",
         "         │ F2               │ F3               │ F10              │ F4",
         "  ┌──────┴──────┐    ┌──────┴──────┐    ┌──────┴──────┐    ┌──────┴──────┐",
         "  │    Search   │    │   Utility   │    │  Search In  │    │ Block Mark/ │",
         "  │    Spec.    │    │   Settings  │    │   Progress  │    │    Print    │",
         "  │    Screen   │    │    Screen   │    │    Screen   │    │    Screen   │",
         "  └─────────────┘    └─────────────┘    └─────────────┘    └─────────────┘",
         "",
         "Most screens have a help screen on F1.",
         "ESC moves up to the next-higher level.",
     },
     NavOpening},
};

// Log entries put their text at offset 7, whatever the length of the number: "0.1" is followed by
// four blanks and "1.0.0" by two, and continuation lines start with seven. The page lists 15 rows,
// so five more lines fit before it has to be split, and it would then need navigation rows that
// name the arrow keys.
const HelpPage ErrataPages[] = {
    {" ERRATA & REVISION LOG SCREEN ",
     {
         "ERRATA: punctuation is not simply ignored.  In a stream of characters",
         "such as   That car is $10,500.99, Jim.   the comma and the decimal point",
         "inside the price count as text, while the comma and the period after it",
         "are ignored: punctuation counts only inside a run of word characters.",
         "",
         "REVISION LOG",
         "0.1    One file searched; the settings and their defaults block.",
         "0.2    Multi-file and multi-directory search.",
         "0.3    Scan List fixed; a search no longer halts at certain files.",
         "0.4    Punctuation handled as above; faster searching.",
         "0.5    The printer margin is no longer applied to blocks sent to disk",
         "       files; ESC is accepted as well as ENTER by all settings.",
         "0.6    ALT-F5/F6 and CTRL-F5/F6 on the Main Search Screen; the",
         "       one-match-per-file modes.",
         "1.0.0  Adjusted match ranking.",
     },
     NavOpening},
};

// The file paths here are literal text: $XDG_CONFIG_HOME and ~ are shown as they stand and are not
// replaced by the user's own folders. The default path is also given on the second Search
// Specifications page, so the two must be changed together.
const HelpPage SaveDefaultsPages[] = {
    {" SAVING DEFAULTS HELP SCREEN ",
     {
         "The defaults are the settings Tolvenix starts with.  They are kept in one",
         "of two places:",
         "- The defaults file $XDG_CONFIG_HOME/tolvenix/defaults, or where",
         "  XDG_CONFIG_HOME is not set, ~/.config/tolvenix/defaults.  When it",
         "  exists, Tolvenix and tolvenix-search start with the settings in it.",
         "- The program file itself: the defaults built into it.",
         "",
         "This screen proposes the defaults file when it exists, or when you may not",
         "write the program file or its directory (an installed program belongs to",
         "root); the folder is made when it is missing.  Otherwise it proposes the",
         "program file.  \"C\" lets you name a program file to update instead.",
         "Either file is written whole as a new file and then renamed over the old",
         "one, so an interrupted save leaves the old defaults intact.",
         "",
         "To go back to the defaults built into the program, delete the defaults",
         "file (rm ~/.config/tolvenix/defaults).  A defaults file that is not a",
         "valid one is ignored, with a line on the terminal when Tolvenix starts.",
     },
     NavSaveDefaults},
};

// The page lists 16 rows, which leaves the last four blank. It describes the larger list on a
// larger terminal, but the help page itself does not reflow: its text keeps its line breaks and
// its place at the top left, and added height only brings blank rows.
const HelpPage HitListPages[] = {
    {" HIT LIST HELP SCREEN ",
     {
         "The hit list shows every item the last search found, one to a row, best",
         "first: its rank, its score, the file (cut in the middle when too long),",
         "the line of its best match and the text of that line, with the matched",
         "letters highlighted as on the Main Search Screen.",
         "",
         "UP and DOWN move the selection one row, PGUP and PGDN one screen, HOME to",
         "the first item and END to the last.  The selected item's file and line",
         "stand at the top.",
         "",
         "ENTER shows the selected item on the Main Search Screen: it becomes the",
         "current item, and F5 and F6 go on from there.  F8 (or ALT-8) opens its",
         "file in your editor at that line.  ESC goes back to the Main Search",
         "Screen with the current item as it was.",
         "",
         "On a terminal larger than 80 x 25 the list fills its height, and the",
         "path and text columns grow with its width.",
     },
     NavHitList},
};

// The 17 rows include three empty strings that separate the paragraphs. An empty string is drawn
// just like nullptr, but it has to be written out between texts, because only the rows left off at
// the end are filled in by the language.
const HelpPage LiveSearchPages[] = {
    {" LIVE SEARCH HELP SCREEN ",
     {
         "The Live Search searches again at every key that changes the request: the",
         "list shows the best items found so far while the search runs, and the row",
         "under it the files searched and \"Search complete\" once it has ended.  A",
         "change cancels the search still running; the list never shows an item",
         "found for an earlier request.",
         "",
         "Type the search text on the \"Search for:\" row; TAB moves to the",
         "\"File spec:\" row and back.  BACKSPACE, LEFT and RIGHT edit as on the",
         "Main Search Screen.  The settings of F2 and F3 apply as they stand.",
         "",
         "UP and DOWN move the selection one row, PGUP and PGDN one screen, HOME to",
         "the first item and END to the last; the selection stays on its item while",
         "better ones arrive.",
         "",
         "ENTER takes the request and the items shown over to the Main Search",
         "Screen, the selected item current.  F8 (or ALT-8) opens its file in your",
         "editor.  ESC goes back to the Main Search Screen as it was.",
     },
     NavLiveSearch},
};

}  // namespace

// Maps a topic to its array. The span takes its length from the array's type, so a page added to
// an array is picked up without a count to maintain. The arrays have static storage, so the span
// and the strings in it stay valid for the whole run and the caller frees nothing. The switch has
// no default label, which lets compilers that check enum switches warn when a new HelpTopic has no
// case.
std::span<const HelpPage> helpSequence(HelpTopic topic) {
    switch (topic) {
    // Three pages: showHelp starts at index 0, and Down stops at index 2 because 2 + 1 < 3 is
    // false.
    case HelpTopic::General: return GeneralPages;
    // One page: Up fails i > 0 and Down fails 1 < 1, so only Esc and a resize have an effect.
    case HelpTopic::Diagram: return DiagramPages;
    case HelpTopic::Errata: return ErrataPages;
    case HelpTopic::MainSearch: return MainPages;
    // Two pages, so Down works on the first and Up on the second; the wheel does the same, as
    // showHelp turns it into these keys.
    case HelpTopic::Specifications: return SpecificationsPages;
    case HelpTopic::Utility: return UtilityPages;
    case HelpTopic::Block: return BlockPages;
    case HelpTopic::SaveDefaults: return SaveDefaultsPages;
    case HelpTopic::HitList: return HitListPages;
    case HelpTopic::LiveSearch: return LiveSearchPages;
    }
    // Reached only with a value that is none of the enumerators, for example from a cast. The
    // empty span makes showHelp return before it draws or waits for a key, and the return keeps
    // control from running off the end of a function that must give a value.
    return {};
}

}  // namespace tvx
