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

status=0
for target in fuzz_matcher fuzz_names fuzz_keys fuzz_fields fuzz_ignore; do
    corpus="$build/fuzz/corpus-$target"
    mkdir -p "$corpus"
    echo "== $target for ${seconds}s"
    if ! (cd "$build/fuzz" && "./$target" -max_total_time="$seconds" -max_len=4096 "$corpus"); then
        echo "$target FAILED" >&2
        status=1
    fi
done
exit $status
