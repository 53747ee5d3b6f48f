# The command line without a terminal: usage and version print and exit 0; anything else
# needs a terminal on standard input and output and exits 2 with one line on stderr.
set -u
bin=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
out=$(mktemp) err=$(mktemp) config=$(mktemp -d)
trap 'rm -f "$out" "$err"; rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config

"$bin" --help </dev/null >"$out" 2>"$err" || fail "--help exited $?"
grep -q "^Usage: tolvenix \[DIR\] \[C|M\]" "$out" || fail "--help printed no usage"
[ -s "$err" ] && fail "--help wrote to stderr"

"$bin" --version </dev/null >"$out" 2>"$err" || fail "--version exited $?"
grep -qE "^tolvenix [0-9]+\.[0-9]+\.[0-9]+$" "$out" || fail "--version printed: $(cat "$out")"

# An argument holding a "/" that names no directory: one line, status 2, before the terminal
# is looked at.
"$bin" M /no/such/directory </dev/null >"$out" 2>"$err"
status=$?
[ "$status" -eq 2 ] || fail "a missing directory gave status $status"
[ "$(cat "$err")" = "tolvenix: no such directory: /no/such/directory" ] || fail "a missing directory: $(cat "$err")"
[ -s "$out" ] && fail "a missing directory wrote to stdout"

for args in "" "M" "C" "CM" "/C" "$config"; do
    # shellcheck disable=SC2086
    "$bin" $args </dev/null >"$out" 2>"$err"
    status=$?
    [ "$status" -eq 2 ] || fail "without a terminal ($args) the status was $status"
    [ "$(wc -l <"$err")" -eq 1 ] || fail "without a terminal ($args) stderr held: $(cat "$err")"
    [ -s "$out" ] && fail "without a terminal ($args) something reached stdout"
done
echo "cmdline_test passed"
