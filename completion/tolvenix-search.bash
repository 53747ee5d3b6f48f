# bash completion for tolvenix-search and tolvenix: options, the values they take, and
# directories (a name with blanks completes whole).

# COMPREPLY := the lines of the words given, one word each whatever blanks it holds.
_tolvenix_reply() {
    mapfile -t COMPREPLY < <(compgen "$@")
}

_tolvenix_search() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    # "--area=t" arrives as "--area" "=" "t" (= breaks words).
    if [ "$cur" = = ]; then
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        cur=
    elif [ "$prev" = = ] && [ "$COMP_CWORD" -ge 2 ]; then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    local options="--start --area --select --skip --scan --mode --one-per-file --all-per-file --tab --format
        --color --limit --jobs -j --binary --no-ignore --follow --hidden --no-decompress --help -h --version -V"
    local values=""
    case $prev in
    --start)
        compopt -o filenames 2>/dev/null
        _tolvenix_reply -d -- "$cur"
        return 0
        ;;
    --area) values="dir tree drive 0 1 2" ;;
    --select) values="spec spec-skip spec-scan spec-scan-skip 0 1 2 3" ;;
    --mode) values="stream formatted 0 1 2 3" ;;
    --tab) values="1 2 3 4 5 6 7 8 9" ;;
    --format) values="tsv grep json" ;;
    --color) values="auto always never" ;;
    --skip | --scan | --limit | --jobs | -j)
        COMPREPLY=()
        return 0
        ;;
    esac
    if [ -n "$values" ]; then
        _tolvenix_reply -W "$values" -- "$cur"
        return 0
    fi
    # Options until a lone "--"; the search text and the file spec are the user's own.
    local k
    for ((k = 1; k < COMP_CWORD; k++)); do
        [ "${COMP_WORDS[k]}" = -- ] && return 0
    done
    case $cur in
    -*) _tolvenix_reply -W "$options --" -- "$cur" ;;
    *) COMPREPLY=() ;;
    esac
    return 0
}
complete -F _tolvenix_search tolvenix-search

# tolvenix [DIR] [C|M]
_tolvenix() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    case $cur in
    -*) _tolvenix_reply -W "--help --version" -- "$cur" ;;
    *)
        compopt -o filenames 2>/dev/null
        _tolvenix_reply -d -- "$cur"
        [ -z "$cur" ] && COMPREPLY+=(C M)
        ;;
    esac
    return 0
}
complete -F _tolvenix tolvenix
