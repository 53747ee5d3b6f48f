# Typing on a real terminal: keys that arrive together are all typed into the field, and
# on a UTF-8 terminal a character beyond ASCII is one character of it. Without UTF-8 such
# a character is no key, as it always was.
. "$(dirname "$0")/lib.sh"
tvx_init "$1"

tvx_open_main_screen
# send-keys -l writes the whole text to the terminal at once.
tvx_type 'elefant parrade'
tvx_until eval '[[ "$(tvx_row 20)" == *"Search for: elefant parrade "* ]]' ||
    tvx_fail "the burst did not arrive whole: $(tvx_row 20)"
tvx_type ' café Ёжик'
tvx_until eval '[[ "$(tvx_row 20)" == *"Search for: elefant parrade café Ёжик "* ]]' ||
    tvx_fail "UTF-8 typed: $(tvx_row 20)"
# Backspace takes one character, however many bytes it has.
tvx_send BSpace
tvx_send BSpace
tvx_until eval '[[ "$(tvx_row 20)" == *"Search for: elefant parrade café Ёж "* ]]' || tvx_fail "Backspace: $(tvx_row 20)"
# The cursor stands after the last character: the cells count characters.
[ "$(tvx_cursor)" = "37,20" ] || tvx_fail "cursor after \"Ёж\": $(tvx_cursor)"
tvx_send Enter
tvx_wait_for "SEARCH SPECIFICATION"
tvx_type 'été*.txt'
tvx_until eval '[[ "$(tvx_row 21)" == *"File spec: été*.txt "* ]]' || tvx_fail "file spec: $(tvx_row 21)"
tvx_expect_row 25 ""
tvx_quit_from_main_screen

# Without UTF-8: a burst still arrives whole; a character beyond ASCII types nothing.
TVX_LANG=C tvx_restart
tvx_wait_for "Spacebar=Main Program"
tvx_send Space
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_type 'elefant parrade'
tvx_until eval '[[ "$(tvx_row 20)" == *"Search for: elefant parrade "* ]]' ||
    tvx_fail "the burst under LANG=C: $(tvx_row 20)"
tvx_type 'é!'
tvx_until eval '[[ "$(tvx_row 20)" == *"Search for: elefant parrade! "* ]]' ||
    tvx_fail "a character beyond ASCII under LANG=C: $(tvx_row 20)"
tvx_quit_from_main_screen
tvx_pass
