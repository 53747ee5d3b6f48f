#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tolvenix need and that are not
# installed yet; prints nothing when none is missing. `make run` and `make test` call it
# first, and so does CI.
#
#   scripts/deps.sh [--ci] [--bench] [--list]
#
#   --ci      also what CI needs beyond the tests: clang and its sanitizer and fuzzer runtime
#   --bench   also the tools the comparison benchmarks run (bench/compare.sh)
#   --list    print the chosen packages, one a line, and install nothing
#
# As root it runs apt-get itself; otherwise through `sudo` when that works without a
# password. Where neither can, it prints the one `apt-get install` line that is needed and
# exits with status 1. Only bash built-ins and dpkg-query, id, sudo and apt-get are used.
set -euo pipefail

# Every package, in one place, by what needs it.
build_packages=(g++ cmake make pkg-config libncurses-dev
    zlib1g-dev libisal-dev libbz2-dev liblzma-dev libzstd-dev libutf8proc-dev)
test_packages=(libgtest-dev tmux groff-base gzip xz-utils bzip2 zstd git jq python3 bsdutils zsh procps)
ci_packages=(clang libclang-rt-dev)
bench_packages=(ripgrep ugrep hyperfine strace time manpages-fr manpages-de manpages-ru)

say() { echo "scripts/deps.sh: $*" >&2; }

wanted=("${build_packages[@]}" "${test_packages[@]}")
list=no
for arg in "$@"; do
    case $arg in
        --ci) wanted+=("${ci_packages[@]}") ;;
        --bench) wanted+=("${bench_packages[@]}") ;;
        --list) list=yes ;;
        -h | --help)
            echo "usage: scripts/deps.sh [--ci] [--bench] [--list]"
            exit 0
            ;;
        *)
            say "unknown argument: $arg (usage: scripts/deps.sh [--ci] [--bench] [--list])"
            exit 2
            ;;
    esac
done

if [ "$list" = yes ]; then
    printf '%s\n' "${wanted[@]}"
    exit 0
fi

if ! command -v dpkg-query >/dev/null 2>&1; then
    say "no dpkg-query, so not a Debian system: not checking packages."
    say "Install the equivalents of: ${wanted[*]} (README, \"Packages\"); CMake names a missing library."
    exit 0
fi

# One query for all of them; a package dpkg does not know prints nothing here. Multi-arch
# packages print a line per architecture, any of which may be the installed one.
declare -A installed=()
while read -r name _ ok state; do
    [ "$ok $state" = "ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)

missing=()
for package in "${wanted[@]}"; do
    [ -n "${installed[$package]:-}" ] || missing+=("$package")
done
[ ${#missing[@]} -gt 0 ] || exit 0

export DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-noninteractive}
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
        # sudo clears the environment; a variable set on its command line passes.
        as_root=(sudo -n DEBIAN_FRONTEND="$DEBIAN_FRONTEND")
    else
        say "missing Debian packages: ${missing[*]}"
        say "install them as root with this line, then run make again:"
        echo "apt-get install ${missing[*]}"
        say "(or build without this check: make run DEPS=no, make test DEPS=no)"
        exit 1
    fi
fi

say "installing ${missing[*]}"
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q "${missing[@]}"
