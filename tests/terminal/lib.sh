# Helpers for the terminal tests: the real program in a detached tmux pane of exactly
# 80 x 25, on a tmux server of the test's own, so tests can run side by side.
#
#   . "$(dirname "$0")/lib.sh"
#   tvx_init "$1"                  # the tolvenix binary; skips (77) without tmux
#   tvx_start                      # or: tvx_start M  (arguments for the program)
#   tvx_wait_for "TOLVENIX"
#   tvx_send F1; tvx_type "words"; tvx_send_hex 1b 5b 31 35 3b 35 7e
#   tvx_expect_row 24 "╚═══..."
#   tvx_send q; tvx_expect_exit 0
#   tvx_pass
#
# Every wait polls the screen with a bounded timeout (TVX_TIMEOUT seconds, default 10).

TVX_SKIP=77
TVX_TIMEOUT=${TVX_TIMEOUT:-10}
TVX_SESSION=tvx
TVX_TERM=${TVX_TERM:-xterm-256color}
TVX_LANG=${TVX_LANG:-C.UTF-8}
TVX_COLUMNS=${TVX_COLUMNS:-80}
TVX_ROWS=${TVX_ROWS:-25}
TVX_DIR=
TVX_SOCKET=
TVX_BIN=
TVX_CWD=
TVX_CONFIG=

# tvx_init BINARY: checks the tools, makes the test's directory, arranges the clean-up.
tvx_init() {
    TVX_BIN=$1
    if ! command -v tmux >/dev/null 2>&1; then
        echo "skipped: tmux is not installed"
        exit "$TVX_SKIP"
    fi
    if [ -z "$TVX_BIN" ] || [ ! -x "$TVX_BIN" ]; then
        echo "FAIL: no program to test (got '$TVX_BIN')"
        exit 1
    fi
    TVX_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tvx-term.XXXXXX") || exit 1
    TVX_SOCKET="tvx-$$-${RANDOM}${RANDOM}"
    TVX_CWD=${TVX_CWD:-$TVX_DIR/work}
    mkdir -p "$TVX_CWD"
    # The program's XDG_CONFIG_HOME: the user's defaults file is looked for in
    # $TVX_CONFIG/tolvenix, never in the real home.
    TVX_CONFIG=$TVX_DIR/config
    unset TMUX TMUX_PANE
    trap tvx_cleanup EXIT
    trap 'exit 1' INT TERM HUP
}

# tvx_tmux ARGS...: tmux on the test's own server, without any user configuration.
tvx_tmux() {
    LC_ALL=C.UTF-8 tmux -u -L "$TVX_SOCKET" -f /dev/null "$@"
}

tvx_cleanup() {
    if [ -n "$TVX_SOCKET" ]; then tvx_tmux kill-server >/dev/null 2>&1; fi
    if [ -n "$TVX_DIR" ]; then rm -rf "$TVX_DIR"; fi
}

# tvx_start [ARGS...]: starts the program with ARGS in the pane, in directory $TVX_CWD.
# The pane's shell records the terminal modes (stty -g) before and after the program,
# prints TVX-BEFORE before it and TVX-AFTER after it, and keeps the pane open.
# Set TVX_ENV to extra "NAME=value" words for the program's environment (e.g. NO_COLOR=1).
tvx_start() {
    local run=$TVX_DIR/run.sh
    {
        echo 'd=$1; shift'
        echo "cd $(printf '%q' "$TVX_CWD") || exit 1"
        echo "export TERM=$(printf '%q' "$TVX_TERM") LANG=$(printf '%q' "$TVX_LANG")"
        echo "export XDG_CONFIG_HOME=$(printf '%q' "$TVX_CONFIG")"
        echo 'unset LC_ALL LC_CTYPE NO_COLOR'
        echo 'stty -g > "$d/stty.before"'
        echo 'printf "TVX-BEFORE\n"'
        echo "env $TVX_ENV \"\$@\""
        echo 'echo $? > "$d/status.part"'
        echo 'stty -g > "$d/stty.after"'
        echo 'printf "TVX-AFTER\n"'
        echo 'mv "$d/status.part" "$d/status"'
        echo 'exec sleep 100000'
    } > "$run"
    local command
    command="sh $(printf '%q ' "$run" "$TVX_DIR" "$TVX_BIN" "$@")"
    tvx_tmux new-session -d -s "$TVX_SESSION" -x "$TVX_COLUMNS" -y "$TVX_ROWS" "$command" ||
        tvx_fail "tmux could not start a session"
    tvx_tmux set-option -g window-size manual >/dev/null 2>&1
    local size
    size=$(tvx_tmux display-message -p -t "$TVX_SESSION" '#{window_width}x#{window_height}')
    [ "$size" = "${TVX_COLUMNS}x${TVX_ROWS}" ] || tvx_fail "pane is $size, not ${TVX_COLUMNS}x${TVX_ROWS}"
}

# tvx_start_size COLUMNS ROWS [ARGS...]: tvx_start in a pane of COLUMNS x ROWS (a later
# tvx_restart keeps that size).
tvx_start_size() {
    TVX_COLUMNS=$1 TVX_ROWS=$2
    shift 2
    tvx_start "$@"
}

# tvx_restart [ARGS...]: a fresh pane and program, as tvx_start, after an earlier one.
tvx_restart() {
    tvx_tmux kill-server >/dev/null 2>&1
    rm -f "$TVX_DIR"/status "$TVX_DIR"/stty.*
    tvx_start "$@"
}

# tvx_signal_program SIGNAL: sends SIGNAL (TERM, HUP, ...) to the program in the pane.
tvx_signal_program() {
    local pid program
    pid=$(tvx_pane '#{pane_pid}')
    program=$(pgrep -P "$pid" | head -1)
    [ -n "$program" ] || tvx_fail "no program process under the pane's shell"
    kill -"$1" "$program"
}

# tvx_send KEY...: tmux key names (q, Space, Enter, Escape, F1, Up, BSpace, C-c, M-1 ...).
tvx_send() { tvx_tmux send-keys -t "$TVX_SESSION" "$@"; }
# tvx_type TEXT: the text as typed, character by character.
tvx_type() { tvx_tmux send-keys -t "$TVX_SESSION" -l -- "$1"; }
# tvx_send_hex XX...: raw bytes, as a terminal would send them (1b 5b 31 35 3b 35 7e).
tvx_send_hex() { tvx_tmux send-keys -t "$TVX_SESSION" -H "$@"; }

# tvx_screen: the visible screen as text, one line per row, without trailing blanks (the
# terminal does not tell a written blank from an erased cell).
tvx_screen() { tvx_tmux capture-pane -p -t "$TVX_SESSION"; }
# tvx_screen_colours: the same with the attributes as escape sequences.
tvx_screen_colours() { tvx_tmux capture-pane -p -e -t "$TVX_SESSION"; }
# tvx_row N: row N (1-25) of the screen.
tvx_row() { tvx_screen | sed -n "${1}p"; }
# tvx_row_colours N: row N with its attributes, complete from the row's first cell on.
tvx_row_colours() { tvx_tmux capture-pane -p -e -t "$TVX_SESSION" -S $(($1 - 1)) -E $(($1 - 1)); }
# tvx_row_cells N: the cells of row N as the terminal shows them, one line each: the look
# as "fg=F bg=B" in the terminal's colour numbers (default for the terminal's own),
# followed by " bold" and " reverse" when set, then a tab and the character; up to the
# row's last character, then one line of the look in effect after it (that of the rest).
tvx_row_cells() {
    local LC_ALL=C line
    line=$(tvx_row_colours "$1")
    local fg=default bg=default bold="" reverse="" i=0 n=${#line} c rest params p k ch="" look=""
    while ((i < n)); do
        c=${line:i:1}
        if [[ $c == $'\e' && ${line:i+1:1} == '[' ]]; then
            rest=${line:i+2}
            params=${rest%%m*}
            i=$((i + 3 + ${#params}))
            IFS=';' read -r -a p <<<"$params"
            [ ${#p[@]} -eq 0 ] && p=(0)
            for ((k = 0; k < ${#p[@]}; k++)); do
                case ${p[k]} in
                "" | 0) fg=default bg=default bold="" reverse="" ;;
                1) bold=" bold" ;;
                22) bold="" ;;
                7) reverse=" reverse" ;;
                27) reverse="" ;;
                3[0-7]) fg=$((p[k] - 30)) ;;
                9[0-7]) fg=$((p[k] - 90 + 8)) ;;
                39) fg=default ;;
                4[0-7]) bg=$((p[k] - 40)) ;;
                10[0-7]) bg=$((p[k] - 100 + 8)) ;;
                49) bg=default ;;
                38 | 48)
                    if [ "${p[k + 1]}" = 5 ]; then
                        [ "${p[k]}" = 38 ] && fg=${p[k + 2]} || bg=${p[k + 2]}
                        k=$((k + 2))
                    elif [ "${p[k + 1]}" = 2 ]; then
                        k=$((k + 4))
                    fi
                    ;;
                esac
            done
            continue
        fi
        if [[ $c != [$'\x80'-$'\xbf'] ]]; then  # a character begins a cell
            [ -n "$ch" ] && printf '%s\t%s\n' "$look" "$ch"
            look="fg=$fg bg=$bg$bold$reverse"
            ch=$c
        else
            ch+=$c
        fi
        i=$((i + 1))
    done
    [ -n "$ch" ] && printf '%s\t%s\n' "$look" "$ch"
    echo "fg=$fg bg=$bg$bold$reverse"
}
# tvx_cell_style COLUMN ROW: the look of one cell (from 1), as tvx_row_cells gives it.
# Scheme 3's normal colours read "fg=11 bg=4", its highlight "fg=4 bg=7".
tvx_cell_style() {
    tvx_row_cells "$2" | awk -F '\t' -v c="$1" 'NR == c { print $1; found = 1; exit } { last = $1 } END { if (!found) print last }'
}
# tvx_screen_looks: every cell of the screen with its look, one row after the other; a
# blank (and the erased rest of a row) by its background and reverse only, since the
# terminal may draw a blank with any foreground.
tvx_screen_looks() {
    local row
    for row in $(seq 1 25); do
        echo "row $row"
        tvx_row_cells "$row" | sed -E -e 's/^fg=[^ ]+ (bg=[^ ]+)( bold)?( reverse)?(\t )?$/\1\3\4/'
    done
}
# tvx_pane FORMAT: a tmux format of the pane (#{cursor_x}, #{cursor_flag}, #{alternate_on}).
tvx_pane() { tvx_tmux display-message -p -t "$TVX_SESSION" "$1"; }
# tvx_cursor: "column,row" of the cursor, from 1.
tvx_cursor() {
    local x y
    x=$(tvx_pane '#{cursor_x}'); y=$(tvx_pane '#{cursor_y}')
    echo "$((x + 1)),$((y + 1))"
}
# tvx_cursor_visible: true while the program shows the cursor.
tvx_cursor_visible() { [ "$(tvx_pane '#{cursor_flag}')" = 1 ]; }
# tvx_alternate_screen: true while the pane shows the alternate screen.
tvx_alternate_screen() { [ "$(tvx_pane '#{alternate_on}')" = 1 ]; }
# tvx_resize COLUMNS ROWS
tvx_resize() { tvx_tmux resize-window -t "$TVX_SESSION" -x "$1" -y "$2"; }

# tvx_until COMMAND...: runs COMMAND every 50 ms until it succeeds; false after the timeout.
tvx_until() {
    local deadline=$((SECONDS + TVX_TIMEOUT))
    while ! "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

tvx_screen_has() { tvx_screen | grep -qF -- "$1"; }
tvx_screen_lacks() { ! tvx_screen_has "$1"; }
tvx_trim() { local s=$1; printf "%s" "${s%"${s##*[! ]}"}"; }
tvx_row_is() { [ "$(tvx_row "$1")" = "$(tvx_trim "$2")" ]; }

# tvx_wait_for TEXT: until TEXT stands somewhere on the screen.
tvx_wait_for() { tvx_until tvx_screen_has "$1" || tvx_fail "timed out waiting for: $1"; }
# tvx_wait_gone TEXT: until TEXT is no longer on the screen.
tvx_wait_gone() { tvx_until tvx_screen_lacks "$1" || tvx_fail "timed out waiting for this to go: $1"; }
# tvx_wait_row N TEXT: until row N is exactly TEXT.
tvx_wait_row() { tvx_until tvx_row_is "$1" "$2" || tvx_expect_row "$1" "$2"; }

tvx_exited() { [ -f "$TVX_DIR/status" ]; }
# tvx_wait_exit: until the program has ended; prints its exit status.
tvx_wait_exit() {
    tvx_until tvx_exited || tvx_fail "the program did not end"
    cat "$TVX_DIR/status"
}
# tvx_expect_exit STATUS: the program ends with STATUS.
tvx_expect_exit() {
    tvx_until tvx_exited || tvx_fail "the program did not end"
    local status
    status=$(cat "$TVX_DIR/status")
    [ "$status" = "$1" ] || tvx_fail "exit status $status, expected $1"
}
# tvx_expect_terminal_restored: after the end, the terminal's modes are those from before,
# the alternate screen is gone and the shell's output shows again.
tvx_expect_terminal_restored() {
    tvx_exited || tvx_fail "the program has not ended"
    cmp -s "$TVX_DIR/stty.before" "$TVX_DIR/stty.after" ||
        tvx_fail "terminal modes changed: $(cat "$TVX_DIR/stty.before") -> $(cat "$TVX_DIR/stty.after")"
    tvx_until tvx_screen_has TVX-AFTER || tvx_fail "the shell's output does not show after the end"
    tvx_screen_has TVX-BEFORE || tvx_fail "the screen from before the program did not come back"
    if tvx_alternate_screen; then tvx_fail "still on the alternate screen"; fi
}

# tvx_expect_row N TEXT: row N is exactly TEXT, trailing blanks aside (shows both when not).
tvx_expect_row() {
    local got
    got=$(tvx_row "$1")
    [ "$got" = "$(tvx_trim "$2")" ] || tvx_fail "row $1 differs
expected: [$2]
got:      [$got]"
}
# tvx_expect_eq WHAT EXPECTED ACTUAL
tvx_expect_eq() { [ "$2" = "$3" ] || tvx_fail "$1: expected [$2], got [$3]"; }

# tvx_fail MESSAGE: reports, shows the screen, ends the test.
tvx_fail() {
    echo "FAIL: $1"
    if [ -n "$TVX_SOCKET" ] && tvx_tmux has-session -t "$TVX_SESSION" 2>/dev/null; then
        echo "--- screen ---"
        tvx_screen
        echo "--------------"
    fi
    exit 1
}

tvx_pass() { echo "PASS: ${1:-$(basename "$0")}"; exit 0; }

# tvx_open_main_screen [ARGS...]: starts the program and goes from the opening screen to
# the main search screen.
tvx_open_main_screen() {
    tvx_start "$@"
    tvx_wait_for "Spacebar=Main Program"
    tvx_send Space
    tvx_wait_for "MAIN SEARCH SCREEN"
}

# tvx_leave_program: from a screen below the main search screen back out, "Q", and the
# program ends with status 0.
tvx_leave_program() {
    tvx_send Escape
    tvx_wait_for "MAIN SEARCH SCREEN"
    tvx_quit_from_main_screen
}

# tvx_quit_from_main_screen: Esc to the opening screen, "Q", and the program ends with
# status 0. (A key typed ahead of one the program reads is discarded: each waits for the
# screen the one before it leads to.)
tvx_quit_from_main_screen() {
    tvx_send Escape
    tvx_wait_for "Spacebar=Main Program"
    tvx_send q
    tvx_expect_exit 0
}

# tvx_type_into_row ROW TEXT: types TEXT into the field on ROW one character at a time,
# each after the screen shows the one before.
tvx_type_into_row() {
    local row=$1 text=$2 i
    for ((i = 0; i < ${#text}; i++)); do
        tvx_type "${text:i:1}"
        tvx_until eval '[[ "$(tvx_row '"$row"')" == *"${text:0:i+1}"* ]]' ||
            tvx_fail "typing ${text:0:i+1} into row $row"
    done
}

# tvx_search_here TEXT SPEC: from the main search screen, limits the search area to the
# start directory, searches it for TEXT in the files SPEC and waits for the first hit.
# (Each key is sent once the screen shows that the one before has acted: a key typed
# ahead of one the program reads is discarded.)
tvx_search_here() {
    tvx_send F2
    tvx_wait_for "F3 = Search area"
    tvx_change_setting F3 Down "Search area:  The above directory only"
    tvx_send Escape
    tvx_wait_for "MAIN SEARCH SCREEN"
    tvx_search "$1" "$2"
}

# tvx_search TEXT SPEC: on the main search screen with empty fields, types TEXT and SPEC,
# searches and waits for the first hit.
tvx_search() {
    tvx_type_into_row 20 "$1"
    tvx_send Enter
    tvx_wait_for "SEARCH SPECIFICATION"
    tvx_type_into_row 21 "$2"
    tvx_send F10
    tvx_wait_for "Search ended"
    tvx_send Space
    tvx_wait_for "#   1 of"
}

# ---- Settings and saving them --------------------------------------------------------

# tvx_use_copy PATH: the program under test copied to PATH (mode 755) and started from there.
tvx_use_copy() {
    mkdir -p "$(dirname "$1")" && cp "$TVX_BIN" "$1" && chmod 755 "$1" || tvx_fail "cannot copy the program to $1"
    TVX_BIN=$1
}

# tvx_marker_offset FILE: the offset of the defaults block's marker in FILE.
tvx_marker_offset() { LC_ALL=C grep -obUaF 'A.X.O.L.O.|' "$1" | head -1 | cut -d: -f1; }

# tvx_change_setting KEY STEP TEXT: on the Utility Settings screen (or F3 and F4 of the
# Search Specifications screen), F-key KEY, one step Up or Down, the value TEXT shown,
# Enter; each key once the screen shows the one before has acted.
tvx_change_setting() {
    tvx_send "$1"
    tvx_wait_for "The UpArrow and Downarrow keys scroll through all allowed choices."
    tvx_send "$2"
    tvx_wait_for "$3"
    tvx_send Enter
    tvx_wait_for "Press a function key to select the indicated setting."
}


# tvx_expect_row_starts N TEXT: row N begins with TEXT.
tvx_expect_row_starts() {
    [[ "$(tvx_row "$1")" == "$2"* ]] || tvx_fail "row $1 is not [$2...]: [$(tvx_row "$1")]"
}

# tvx_expect_inside_frame: rows 2 to 23 begin and end with the frame's side line.
tvx_expect_inside_frame() {
    local row
    for row in $(seq 2 23); do
        [[ "$(tvx_row "$row")" == "║"*"║" ]] || tvx_fail "row $row leaves the frame: [$(tvx_row "$row")]"
    done
}

# tvx_wait_saved ROW NAME: after Enter on the saving screen, the steps reported from row
# ROW on (13 for the proposed file, 20 for a typed one) for the file shown as NAME, up to
# the closing prompt, which Space then ends. The pauses make a save last about 8 seconds.
tvx_wait_saved() {
    TVX_TIMEOUT=20 tvx_wait_for "---- Press any key to return to the previous screen ----"
    tvx_expect_row_starts "$1" "║  Trying to open the file $2...found it."
    tvx_expect_row_starts $(($1 + 1)) "║  Searching for the default settings in the file...found them."
    tvx_expect_row_starts $(($1 + 2)) "║  Default settings now successfully changed in the file."
    tvx_expect_inside_frame
    tvx_send Space
}

# tvx_save_proposed EXPECTED: F10 on a settings screen proposes the program file EXPECTED
# (as row 9 shows it); Enter saves into it.
tvx_save_proposed() {
    tvx_send F10
    tvx_wait_for " SAVING CURRENT DEFAULT SETTINGS TO DISK "
    tvx_wait_for "If OK, press Enter."
    local proposed
    proposed=$(tvx_row 9 | sed -e 's/^.*The program file to be updated is: //' -e 's/ *║$//')
    tvx_expect_eq "proposed program file" "$1" "$proposed"
    tvx_send Enter
    tvx_wait_saved 13 "$1"
}

# tvx_file_bytes FILE OFFSET LENGTH: the bytes as hex.
tvx_file_bytes() { od -An -v -tx1 -j "$2" -N "$3" "$1" | tr -d ' \n'; }

# tvx_click COLUMN ROW: a left click as xterm's SGR mouse mode reports it (press, release).
tvx_sgr_bytes() { printf '%s' "$1" | od -An -tx1; }
tvx_click() {
    tvx_send_hex 1b 5b 3c $(tvx_sgr_bytes "0;$1;$2M")
    tvx_send_hex 1b 5b 3c $(tvx_sgr_bytes "0;$1;$2m")
}

# tvx_row_spans N HEAD TAIL WIDTH: row N starts with HEAD, ends with TAIL and is WIDTH wide.
tvx_row_spans() {
    local row
    row=$(tvx_row "$1")
    [[ "$row" == "$2"*"$3" ]] && [ "$(printf '%s' "$row" | LC_ALL=C.UTF-8 wc -m)" -eq "$4" ]
}
