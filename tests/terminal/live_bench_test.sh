# The live case of bench/interactive.sh as a smoke test: a short request typed at 15 keys/s
# over a small generated tree; it must run to its report, every key in it. No time is
# judged: the figures depend on the machine.
here=${TOLVENIX_SOURCE_DIR:?}
if ! command -v tmux >/dev/null 2>&1; then
    echo "skipped: tmux is not installed"
    exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tvx-live-bench.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
python3 "$here/bench/compare.py" tiny "$work/tree" 300 431 >/dev/null || { echo "FAIL: no tree"; exit 1; }
text="recieve buf"
out=$(BENCH_NO_BUILD=1 BENCH_RUNS=1 BENCH_LIVE_TEXT=$text bash "$here/bench/interactive.sh" live "$work/tree" \
      "$(dirname "$1")" 2>&1) || { echo "FAIL: the bench ended with an error:"; echo "$out"; exit 1; }
fail() { echo "FAIL: $1"; echo "$out"; exit 1; }
grep -q "typed at 15 keys/s" <<<"$out" || fail "no heading"
for ((k = 1; k <= ${#text}; k++)); do
    grep -qE "^  $k +\"${text:0:k}\" " <<<"$out" || fail "no line for key $k"
done
# The whole request's search runs to its end: its final time is a number.
grep -qE "^  ${#text} +\"$text\" +[0-9.-]+ +[0-9.]+ +[0-9.]+$" <<<"$out" || fail "the last key has no complete list"
grep -qE "tolvenix-search for the whole text +[0-9]+ ms" <<<"$out" || fail "no batch time"
grep -qE "CPU time .* [0-9]+ ms" <<<"$out" || fail "no CPU time"
echo "PASS: live_bench_test"
