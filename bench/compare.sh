#!/usr/bin/env bash
# Times tolvenix-search against the fuzzy and exact grep tools on a ~100 MB corpus of
# C headers, for one misspelled two-word request, and reports its peak memory.
# Run by hand: bench/compare.sh [build-dir]. Installs missing tools with apt-get.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-/tmp/tolvenix-bench-build}
corpus=/tmp/tvb   # short: the program names paths of at most 80 characters
target_mb=100
request_fuzzy="recieve bufer"   # misspelled: receive buffer
request_exact="receive buffer"

need() {
    local missing=()
    for tool in "$@"; do
        local pkg=${tool%%:*} cmd=${tool##*:}
        command -v "$cmd" >/dev/null 2>&1 || missing+=("$pkg")
    done
    if ((${#missing[@]})); then
        echo "installing: ${missing[*]}" >&2
        sudo_cmd=""
        [ "$(id -u)" -ne 0 ] && sudo_cmd=sudo
        $sudo_cmd apt-get update -qq
        $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
}
need ugrep:ugrep tre-agrep:tre-agrep ripgrep:rg hyperfine:hyperfine time:/usr/bin/time

# The program, built in a directory of its own.
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVENIX_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target tolvenix-search >/dev/null
tvx="$build/tolvenix-search"

# The corpus: header files copied until about target_mb megabytes, in numbered copies.
if [ ! -f "$corpus/.complete" ]; then
    rm -rf "$corpus"
    mkdir -p "$corpus"
    copy=0
    while [ "$(du -sm "$corpus" | cut -f1)" -lt "$target_mb" ]; do
        copy=$((copy + 1))
        dest="$corpus/c$copy"
        mkdir -p "$dest"
        (cd /usr/include && find . -type f -name '*.h' -size -2M -print0 | tar --null -T - -cf -) |
            tar -xf - -C "$dest"
        [ "$copy" -ge 20 ] && break
    done
    touch "$corpus/.complete"
fi
size_mb=$(du -sm --exclude=.complete "$corpus" | cut -f1)
files=$(find "$corpus" -type f -name '*.h' | wc -l)
echo "corpus: $corpus, $size_mb MB in $files files"

# Warm the cache.
find "$corpus" -type f -exec cat {} + >/dev/null

cd "$corpus"
json=$(mktemp)
hyperfine -N --warmup 1 --runs 5 --export-json "$json" \
    -n "tolvenix-search stream" "$tvx --area 1 --select 0 --mode 0 '$request_fuzzy' '*.H'" \
    -n "tolvenix-search formatted" "$tvx --area 1 --select 0 --mode 1 '$request_fuzzy' '*.H'" \
    -n "ugrep -Z2 -J1 -i" "ugrep -r -Z2 -J1 -i -c --include='*.h' '$request_fuzzy' ." \
    -n "tre-agrep -2 -i" "bash -c \"find . -name '*.h' -print0 | xargs -0 tre-agrep -2 -i -c '$request_fuzzy' >/dev/null\"" \
    -n "rg -i -j1 (exact)" "rg -i -j1 -c -g '*.h' '$request_exact' ." \
    -i >/dev/null

python3 - "$json" <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
base = {r["command"]: r["mean"] for r in results}
stream = base["tolvenix-search stream"]
print(f"{'command':28} {'mean s':>9} {'vs stream':>10}")
for r in results:
    print(f"{r['command']:28} {r['mean']:9.3f} {r['mean'] / stream:9.2f}x")
EOF
rm -f "$json"

for mode in 0 1; do
    rss=$(/usr/bin/time -v "$tvx" --area 1 --select 0 --mode $mode "$request_fuzzy" '*.H' 2>&1 >/dev/null |
        awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}')
    echo "tolvenix-search mode $mode peak RSS: $((rss / 1024)) MB ($rss kB)"
done
