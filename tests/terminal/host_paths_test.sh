# Host paths on a real terminal: `tolvenix DIR` starts the search there; F2 takes a host
# path with a blank in a name, shows it back in the C:\ form and the search finds the file
# in it; a Skip List directory entry keeps build/ out of the search.
. "$(dirname "$0")/lib.sh"
tvx_init "$1"

notes="$TVX_DIR/My Notes"
mkdir -p "$notes/sub" "$TVX_DIR/tree/src" "$TVX_DIR/tree/build/obj"
printf 'The elephants on parade were big.\r\n' > "$notes/notes.json"
printf 'elephants on parade, deeper down\r\n' > "$notes/sub/more.json"
printf 'elephants on parade in the source\r\n' > "$TVX_DIR/tree/src/parade.c"
printf 'elephants on parade in the build output\r\n' > "$TVX_DIR/tree/build/parade.c"
printf 'elephants on parade in the build objects\r\n' > "$TVX_DIR/tree/build/obj/parade.c"
real=$(realpath "$TVX_DIR")
shown="C:$(printf '%s' "$real" | tr / '\\')"

# ---- tolvenix DIR: the start path of this run -------------------------------------------
tvx_open_main_screen "$notes"
tvx_send Enter
tvx_wait_for "SEARCH SPECIFICATION"
upper=$(printf '%s' "$shown\\My Notes" | tr a-z A-Z)
tvx_screen_has "BEGIN SEARCH AT: $upper" || tvx_fail "the summary does not begin at $upper:
$(tvx_screen)"
tvx_send Enter
tvx_search "elephants parade" "*.json"
tvx_wait_for "#   1 of   2"
tvx_row 3 | grep -qF "My Notes\\notes.json" || tvx_fail "the first hit is not notes.json: $(tvx_row 3)"
tvx_quit_from_main_screen

# ---- F2: a host path typed, a blank inside a name ------------------------------------
tvx_restart
tvx_wait_for "Spacebar=Main Program"
tvx_send Space
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_send F2
tvx_wait_for "SEARCH SPECIFICATIONS"
tvx_send F2
tvx_wait_for "Typical entries:"
tvx_type_into_row 5 "$notes/sub"
tvx_send Enter
tvx_wait_gone "Typical entries:"
tvx_row 5 | grep -qF "$shown\\My Notes\\sub" || tvx_fail "the path is not shown back in the C:\\ form: $(tvx_row 5)"
# A path that names no directory keeps the editor open with its message.
tvx_send F2
tvx_wait_for "Typical entries:"
tvx_type "x"
tvx_send Enter
tvx_wait_for "Drive:\\Path incomplete or wrong - edit it, then press Enter or ESC."
tvx_send BSpace
tvx_send Enter
tvx_wait_gone "Typical entries:"
tvx_send Escape
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_search "elephants parade" "*.json"
tvx_wait_for "#   1 of   1"
tvx_row 3 | grep -qF "My Notes\\sub\\more.json" || tvx_fail "the hit is not more.json: $(tvx_row 3)"

# ---- A Skip List directory entry: build/ is not entered -------------------------------
tvx_send F2
tvx_wait_for "SEARCH SPECIFICATIONS"
tvx_send F2
tvx_wait_for "Typical entries:"
for _ in $(seq 80); do tvx_send BSpace; done
tvx_type_into_row 5 "$TVX_DIR/tree"
tvx_send Enter
tvx_wait_gone "Typical entries:"
tvx_send F5
tvx_wait_for "DIR\\ or DIR/ skips directories."
tvx_type_into_row 12 " build/"
tvx_send Enter
tvx_wait_gone "DIR\\ or DIR/ skips directories."
tvx_send Escape
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_send Enter
tvx_wait_for "SEARCH SPECIFICATION"
for _ in $(seq 8); do tvx_send BSpace; done
tvx_type_into_row 21 "*.c"
tvx_send F10
tvx_wait_for "Search ended"
tvx_screen_lacks "build" || tvx_fail "a file in build/ was searched:
$(tvx_screen)"
tvx_send Space
tvx_wait_for "#   1 of   1"
tvx_row 3 | grep -qF "tree\\src\\parade.c" || tvx_fail "the hit is not src/parade.c: $(tvx_row 3)"
tvx_quit_from_main_screen

# ---- tolvenix 'DIR ': the blank that ends the name is part of it ------------------------
mkdir -p "$TVX_DIR/twin " "$TVX_DIR/twin"
printf 'elephants on parade, the blank one\r\n' > "$TVX_DIR/twin /blank.json"
printf 'elephants on parade, the plain one\r\n' > "$TVX_DIR/twin/plain.json"
tvx_restart "$TVX_DIR/twin "
tvx_wait_for "Spacebar=Main Program"
tvx_send Space
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_search "elephants parade" "*.json"
tvx_wait_for "#   1 of   1"
tvx_row 3 | grep -qF "twin \\blank.json" || tvx_fail "the hit is not in 'twin ': $(tvx_row 3)"
tvx_quit_from_main_screen
tvx_pass
