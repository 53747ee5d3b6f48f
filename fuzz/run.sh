#!/usr/bin/env bash
# Builds the fuzz targets with clang and the sanitizers in $1 and runs each for $2 seconds
# (default 60). Exits non-zero when a target finds a crash, a bad access or undefined
# behaviour.
set -euo pipefail

build=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mkdir -p "$build"
build=$(cd "$build" && pwd)  # the targets run from inside it

cmake -S "$source_dir" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOLVENIX_FUZZ=ON -DTOLVENIX_SANITIZE=ON -DTOLVENIX_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_matcher fuzz_names fuzz_keys fuzz_fields fuzz_ignore

# The targets run side by side, as many at a time as there are processors, each with its
# output in a log of its own (shown when it fails).
targets=(fuzz_matcher fuzz_names fuzz_keys fuzz_fields fuzz_ignore)
parallel=$(nproc)
status=0
run_one() {
    local target=$1 corpus="$build/fuzz/corpus-$1"
    mkdir -p "$corpus"
    (cd "$build/fuzz" && "./$target" -max_total_time="$seconds" -max_len=4096 "$corpus") \
        >"$build/fuzz/$target.log" 2>&1
}
pids=()
names=()
for target in "${targets[@]}"; do
    echo "== $target for ${seconds}s"
    run_one "$target" &
    pids+=($!)
    names+=("$target")
    if [ ${#pids[@]} -ge "$parallel" ]; then
        if ! wait "${pids[0]}"; then
            echo "${names[0]} FAILED" >&2; tail -n 40 "$build/fuzz/${names[0]}.log" >&2; status=1
        else
            echo "${names[0]}: $(tail -n 1 "$build/fuzz/${names[0]}.log")"
        fi
        pids=("${pids[@]:1}")
        names=("${names[@]:1}")
    fi
done
for k in "${!pids[@]}"; do
    if ! wait "${pids[$k]}"; then
        echo "${names[$k]} FAILED" >&2; tail -n 40 "$build/fuzz/${names[$k]}.log" >&2; status=1
    else
        echo "${names[$k]}: $(tail -n 1 "$build/fuzz/${names[$k]}.log")"
    fi
done
exit $status
