# The main job from end to end on a real terminal at 80 x 25: type a request, search a
# fixture directory, read the hits with their highlighted matches, scroll, hop, leave.
. "$(dirname "$0")/lib.sh"
tvx_init "$1"

{
    printf 'The elephants on parade were big.\r\n'
    for n in $(seq -w 1 60); do printf 'row %s is filler text\r\n' "$n"; done
} > "$TVX_CWD/A.TXT"
printf 'one elephant here\r\n' > "$TVX_CWD/B.TXT"
printf 'elephants on parade, but not a text file\r\n' > "$TVX_CWD/C.DOC"

tvx_open_main_screen

# The search stays inside the fixture directory; the progress screen ends with a key.
tvx_search_here "elefant parrade" "*.TXT"
tvx_wait_for "#   1 of   2"

row5=$(tvx_row 5)
tvx_expect_eq "hit 1 text" "The elephants on parade were big." "$(tvx_trim "$row5")"
tvx_until tvx_screen_has "A.TXT" || tvx_fail "hit 1 is not A.TXT"
# Exactly the matched letters in the highlight colours: ELE and ANT of elephants, PARADE.
lit=" 5 6 7 10 11 12 18 19 20 21 22 23 "
for col in $(seq 1 33); do
    style=$(tvx_cell_style "$col" 5)
    if [[ $lit == *" $col "* ]]; then want="fg=4 bg=7"; else want="fg=11 bg=4"; fi
    tvx_expect_eq "look of column $col of row 5" "$want" "$style"
done

# F6 and F5 between the hits.
tvx_send F6
tvx_wait_for "#   2 of   2"
tvx_until tvx_screen_has "one elephant here" || tvx_fail "hit 2 not shown"
tvx_send F5
tvx_wait_for "#   1 of   2"
tvx_wait_row 5 "The elephants on parade were big."

# Down by one line (a CR LF line shows its LF as a blank), then a page of eleven lines.
tvx_send Down
tvx_wait_row 5 " row 01 is filler text"
tvx_send PageDown
tvx_wait_row 5 " row 12 is filler text"
tvx_wait_row 16 " row 23 is filler text"

# Esc to the opening screen and Space again: the same hit where it was left.
tvx_send Escape
tvx_wait_for "Spacebar=Main Program"
tvx_send Space
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_wait_row 5 " row 12 is filler text"
tvx_until tvx_screen_has "#   1 of   2" || tvx_fail "the counter changed"

tvx_send Escape
tvx_wait_for "Spacebar=Main Program"
tvx_send Q
tvx_expect_exit 0
tvx_pass
