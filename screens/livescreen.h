// The live search: the hit list with the request editable on its own two rows. Every change
// of the search text or the file spec cancels the search running and starts one for the
// request as it now stands; the list shows the best hits found so far while it runs, and a
// row under the list the files searched and whether the search is complete. No hit of an
// earlier request is ever shown: the list is emptied as the request changes.
#pragma once

namespace tvx {

struct Program;

// From the main search screen, on the request it holds. Tab moves between the two fields;
// the keys of the hit list move the selection; Enter takes the request and the hits shown
// over to the main search screen, the selected hit current; Esc goes back with the main
// screen's request and hits as they were. No search thread is left running on return.
void liveSearchScreen(Program& program);

}  // namespace tvx
