# The opening screen on a terminal larger than 80 x 25 and resized: the banner box in the
# middle, the frame reaching the right and bottom edges, drawn afresh at each size and
# back at 80 x 25 as it was; a click on "Spacebar=Main Program" acts as Space.
. "$(dirname "$0")/lib.sh"
tvx_init "$1"

blanks() { printf "%*s" "$1" ""; }

tvx_start
tvx_wait_for "TOLVENIX"
tvx_wait_row 24 "╚════════╧═══════╧════════╧════════════════╧═══════════════════════════════════╝"
opening80=$(tvx_screen)

tvx_resize 132 43
tvx_until tvx_row_spans 42 "╚════════╧" "═╝" 132 || tvx_fail "the bottom at 132 x 43: $(tvx_row 42)"
tvx_until tvx_row_spans 30 "║" "║" 132 || tvx_fail "a row the height adds at 132 x 43: $(tvx_row 30)"
[[ "$(tvx_row 41)" == '║"Q"=Quit│F1=Info│F2=Diag.│F4=Errata/Revlog│Spacebar=Main Program'*"║" ]] ||
    tvx_fail "the key row at 132 x 43: $(tvx_row 41)"
[[ "$(tvx_row 2)" == "$(blanks 46)║             TOLVENIX                ║"* ]] ||
    tvx_fail "the banner at 132 x 43: $(tvx_row 2)"
tvx_row_spans 6 "╔$(printf '═%.0s' {1..45})╩" "╗" 132 || tvx_fail "the joints under the banner: $(tvx_row 6)"

tvx_resize 80 25
tvx_until eval '[ "$(tvx_screen)" = "$opening80" ]' || tvx_fail "the opening screen back at 80 x 25: $(tvx_screen)"

tvx_resize 200 50
tvx_until tvx_row_spans 49 "╚" "╝" 200 || tvx_fail "the bottom at 200 x 50: $(tvx_row 49)"
tvx_click 60 48
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_quit_from_main_screen
tvx_pass
