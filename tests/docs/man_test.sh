# The man pages render without a warning (groff -ww, or mandoc -T lint), and every option
# that tolvenix-search --help lists is in its man page and its bash and zsh completions.
set -u
build=$1 source=$2
fail() { echo "FAIL: $*"; exit 1; }
pages=("$source/man/tolvenix.1" "$source/man/tolvenix-search.1")

linted=no
if command -v groff >/dev/null 2>&1; then
    for page in "${pages[@]}"; do
        for device in ascii utf8; do
            out=$(groff -man -T"$device" -ww -z "$page" 2>&1) || fail "groff failed on $page: $out"
            [ -z "$out" ] || fail "groff -T$device warns on $page: $out"
        done
    done
    linted=yes
fi
if command -v mandoc >/dev/null 2>&1; then
    for page in "${pages[@]}"; do
        out=$(mandoc -T lint -W warning "$page" 2>&1) || fail "mandoc warns on $page: $out"
    done
    linted=yes
fi

# The option list of --help: its lines that begin with two blanks, a short form maybe
# ("-j, "), and a long option.
options=$("$build/tolvenix-search" --help | sed -n 's/^  \(-[a-zA-Z], \)\{0,1\}\(--[a-z-]*\).*/\2/p' | sort -u)
[ -n "$options" ] || fail "no options in tolvenix-search --help"
for option in $options; do
    name=${option#--}
    grep -qF -- "\\-\\-${name//-/\\-}" "$source/man/tolvenix-search.1" ||
        fail "tolvenix-search.1 does not describe $option"
    grep -qE -- "(^|[ \"])$option( |\"|\))" "$source/completion/tolvenix-search.bash" ||
        fail "the bash completion does not offer $option"
    # zsh's _arguments -S itself takes a lone "--" as the end of the options.
    [ "$option" = -- ] || grep -qE -- "(^|[ '\"{(),])$option([ =\"'\[{}(),]|$)" "$source/completion/_tolvenix-search" ||
        fail "the zsh completion does not offer $option"
done

if [ "$linted" = no ]; then
    echo "skipped: neither groff nor mandoc is installed (the options were checked)"
    exit 77
fi
echo "man_test passed"
