# What a search leaves out, on a real terminal: the summary box and the progress screen
# say it, the end of the search counts it, F7 on the Search Specifications screen brings
# binary files back; a hit inside a .gz file shows its text.
. "$(dirname "$0")/lib.sh"
tvx_init "$1"

printf 'The elephants on parade were big.\n' > "$TVX_CWD/a.txt"
printf 'Zipped: the elephants on parade.\n' > "$TVX_CWD/notes.txt"
gzip -n "$TVX_CWD/notes.txt"
printf '\0elephants on parade\n' > "$TVX_CWD/bin.txt"

tvx_open_main_screen
tvx_send F2
tvx_wait_for "F3 = Search area"
tvx_change_setting F3 Down "Search area:  The above directory only"
tvx_wait_row 22 "║ Binary: Out   Ignored: Out   Hidden: Out   Links: Out   Compressed: Text     ║"
tvx_send Escape
tvx_wait_for "MAIN SEARCH SCREEN"

tvx_type_into_row 20 "elephants parade"
tvx_send Enter
tvx_wait_for "LEAVING OUT: binary, ignored, hidden, links; compressed read as text"
tvx_type_into_row 21 "*.*"
tvx_send F10
tvx_wait_for "Search ended"
tvx_screen_has "LEFT OUT: 1 binary" || tvx_fail "the binary file is not counted"
tvx_screen_has "FILES SEARCHED: 2" || tvx_fail "not the text and the compressed file searched"
tvx_send Space
tvx_wait_for "#   1 of   2"
# The best hit is the compressed file's, shown as its text under its real name.
tvx_until eval 'tvx_screen_has "Zipped: the elephants on parade." || tvx_screen_has "The elephants on parade were big."' ||
    tvx_fail "no hit's text shown"
tvx_send F6
tvx_wait_for "Zipped: the elephants on parade."
tvx_screen_has "notes.txt.gz" || tvx_fail "the compressed file's real name is not shown"

# F7, Binary: In; the next search reads the binary file too and leaves nothing out.
tvx_send F2
tvx_wait_for "SEARCH SPECIFICATIONS"
tvx_send F7
tvx_wait_for "F7 = Leave out: Left and Right arrows choose, Up and Down change the choice."
tvx_send Up
tvx_wait_row 22 "║ Binary: In    Ignored: Out   Hidden: Out   Links: Out   Compressed: Text     ║"
tvx_send Enter
tvx_wait_for "Press a function key to select the indicated setting."
tvx_send Escape
tvx_wait_for "MAIN SEARCH SCREEN"
# The search is not the last one: no question before it.
tvx_send F10
tvx_wait_for "Search ended"
tvx_screen_has "LEFT OUT: nothing" || tvx_fail "something still left out"
tvx_screen_has "FILES SEARCHED: 3" || tvx_fail "the binary file not searched"
tvx_send Space
tvx_wait_for "#   1 of   3"

tvx_send Escape
tvx_wait_for "Spacebar=Main Program"
tvx_send Q
tvx_expect_exit 0
tvx_pass
