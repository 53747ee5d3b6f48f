# bash completion for tolvenix-search: its options and the values they take.
_tolvenix_search() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local options="--start --area --select --skip --scan --mode --tab --format --limit --jobs --binary --no-ignore --follow --hidden --no-decompress --help"
    local values=""
    case $prev in
    --start)
        COMPREPLY=($(compgen -d -- "$cur"))
        return 0
        ;;
    --area) values="0 1 2" ;;
    --select | --mode) values="0 1 2 3" ;;
    --tab) values="1 2 3 4 5 6 7 8 9" ;;
    --format) values="tsv grep" ;;
    --skip | --scan | --limit | --jobs)
        COMPREPLY=()
        return 0
        ;;
    esac
    if [ -n "$values" ]; then
        COMPREPLY=($(compgen -W "$values" -- "$cur"))
        return 0
    fi
    # Options until a lone "--"; the search text and the file spec are the user's own.
    local k
    for ((k = 1; k < COMP_CWORD; k++)); do
        [ "${COMP_WORDS[k]}" = -- ] && return 0
    done
    case $cur in
    -*) COMPREPLY=($(compgen -W "$options --" -- "$cur")) ;;
    *) COMPREPLY=() ;;
    esac
    return 0
}
complete -F _tolvenix_search tolvenix-search
