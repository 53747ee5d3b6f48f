# make install's files: both programs, both man pages in share/man/man1, and the bash and
# zsh completions of both programs, which complete their options, values and directories.
set -u
build=$1
fail() { echo "FAIL: $*"; exit 1; }
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tvx-install.XXXXXX") || exit 1
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
for file in bin/tolvenix bin/tolvenix-search share/man/man1/tolvenix.1 share/man/man1/tolvenix-search.1 \
    share/bash-completion/completions/tolvenix-search share/bash-completion/completions/tolvenix \
    share/zsh/site-functions/_tolvenix-search; do
    [ -s "$prefix/$file" ] || fail "not installed: $file"
done

completion=$prefix/share/bash-completion/completions/tolvenix-search
# completes COMMAND WORDS...: the completion of the last word after the others, a line each.
completes() {
    local command=$1
    shift
    bash -c '. "$1"; command=$2; shift 2; COMP_WORDS=("$command" "$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        complete -p "$command" >/dev/null || exit 1
        if [ "$command" = tolvenix ]; then _tolvenix; else _tolvenix_search; fi
        [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$command" "$@"
}
check() {  # EXPECTED WORDS...: of tolvenix-search, sorted and joined by blanks
    local expected=$1
    shift
    local got
    got=$(completes tolvenix-search "$@" | sort | tr '\n' ' ')
    [ "$got" = "$expected" ] || fail "completing [$*]: expected [$expected], got [$got]"
}
check "--follow --format " --f
check "--no-decompress --no-ignore " --no
check "--scan --select --skip --start " --s
check "--all-per-file --area " --a
check "-j " -j
check "grep json tsv " --format ""
check "0 1 2 dir drive tree " --area ""
check "spec spec-scan spec-scan-skip spec-skip " --select s
check "formatted " --mode f
check "always auto " --color a
check "1 " --tab 1
check "tree " --area = t
check "" --limit ""
check "" --jobs ""
check "" --skip "*"
check "" "elefant" ""
check "" -- --s
dirs=$(mktemp -d "${TMPDIR:-/tmp}/tvx-dirs.XXXXXX") || exit 1
mkdir -p "$dirs/notes" "$dirs/nothing" "$dirs/my notes/deeper" && touch "$dirs/notes.txt"
check "$dirs/notes $dirs/nothing " --start "$dirs/no"
# A directory with a blank completes as one word, for both programs.
for command in tolvenix-search tolvenix; do
    words=(--start "$dirs/my")
    [ "$command" = tolvenix ] && words=("$dirs/my")
    got=$(completes "$command" "${words[@]}")
    [ "$got" = "$dirs/my notes" ] || fail "$command: completing [$dirs/my]: expected [$dirs/my notes], got [$got]"
done
got=$(completes tolvenix --h)
[ "$got" = "--help" ] || fail "tolvenix: completing [--h]: got [$got]"
rm -rf "$dirs"

# zsh reads its completion (both programs' functions are defined by it).
if command -v zsh >/dev/null 2>&1; then
    zsh -n "$prefix/share/zsh/site-functions/_tolvenix-search" || fail "zsh cannot read its completion"
    out=$(zsh -fc 'autoload -Uz compinit && compinit -u -D; fpath=("$1" $fpath);
        autoload -Uz _tolvenix-search && compdef _tolvenix-search tolvenix-search tolvenix;
        print -r -- ${_comps[tolvenix-search]} ${_comps[tolvenix]}' _ "$prefix/share/zsh/site-functions" 2>&1)
    [ "$out" = "_tolvenix-search _tolvenix-search" ] || fail "zsh does not take the completion: $out"
fi
echo "install_test passed"
