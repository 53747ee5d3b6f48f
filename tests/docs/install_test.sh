# make install's files: both programs, both man pages in share/man/man1, and the bash
# completion of tolvenix-search, which completes its options and their values.
set -u
build=$1
fail() { echo "FAIL: $*"; exit 1; }
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tvx-install.XXXXXX") || exit 1
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
for file in bin/tolvenix bin/tolvenix-search share/man/man1/tolvenix.1 share/man/man1/tolvenix-search.1 \
    share/bash-completion/completions/tolvenix-search; do
    [ -s "$prefix/$file" ] || fail "not installed: $file"
done

completion=$prefix/share/bash-completion/completions/tolvenix-search
# completes WORDS...: the completion of the last word after the others.
completes() {
    bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        complete -p tolvenix-search >/dev/null || exit 1
        _tolvenix_search; [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" tolvenix-search "$@"
}
check() {  # EXPECTED WORDS...
    local expected=$1
    shift
    local got
    got=$(completes "$@" | sort | tr '\n' ' ')
    [ "$got" = "$expected" ] || fail "completing [$*]: expected [$expected], got [$got]"
}
check "--follow --format " --f
check "--no-decompress --no-ignore " --no
check "--scan --select --skip --start " --s
check "grep tsv " --format ""
check "0 1 2 " --area ""
check "0 1 2 3 " --mode ""
check "1 " --tab 1
check "" --limit ""
check "" --skip "*"
check "" "elefant" ""
check "" -- --s
dirs=$(mktemp -d "${TMPDIR:-/tmp}/tvx-dirs.XXXXXX") || exit 1
mkdir -p "$dirs/notes" "$dirs/nothing" && touch "$dirs/notes.txt"
check "$dirs/notes $dirs/nothing " --start "$dirs/no"
rm -rf "$dirs"
echo "install_test passed"
