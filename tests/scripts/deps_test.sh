# scripts/deps.sh decides what to install from what dpkg-query reports, who runs it and
# whether sudo works. Here dpkg-query, apt-get, sudo and id are stand-ins, and PATH holds
# only them, so no real package is queried or installed and a real sudo is never found.
set -u
source=$(cd "$2" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
script=$source/scripts/deps.sh
bash_bin=$(command -v bash)
work=$(mktemp -d "${TMPDIR:-/tmp}/tvx-deps.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

mapfile -t everything < <(bash "$script" --list --ci --bench)
[ ${#everything[@]} -gt 0 ] || fail "deps.sh --list printed no packages"
mapfile -t default < <(bash "$script" --list)
for package in g++ cmake libncurses-dev libgtest-dev tmux libzstd-dev libutf8proc-dev git; do
    printf '%s\n' "${default[@]}" | grep -qxF -- "$package" || fail "deps.sh does not know $package"
done
printf '%s\n' "${default[@]}" | grep -qxF hyperfine && fail "hyperfine is installed without --bench"

# stand_in NAME BODY: an executable NAME in the stand-ins' folder.
stand_in() {
    printf '#!%s\n%s\n' "$bash_bin" "$2" >"$work/bin/$1"
    chmod +x "$work/bin/$1"
}
# The stand-ins log what they are asked to do to $work/log; dpkg-query reports as installed
# the packages listed in $work/installed; id -u prints $work/uid; sudo works only when
# $work/sudo-ok exists, and then runs its command with the variables given before it.
make_stand_ins() {  # DPKG (yes|no) SUDO (none|ok|password)
    rm -rf "$work/bin" && mkdir "$work/bin"
    stand_in id "read -r uid <\"$work/uid\"; echo \"\$uid\""
    stand_in apt-get "echo \"[\$DEBIAN_FRONTEND] apt-get \$*\" >>\"$work/log\""
    if [ "$1" = yes ]; then
        stand_in dpkg-query "status=0
for arg; do
    case \$arg in -*) continue ;; esac
    found=no
    while read -r name; do [ \"\$name\" = \"\$arg\" ] && found=yes; done <\"$work/installed\"
    if [ \$found = yes ]; then echo \"\$arg install ok installed\"
    else echo \"dpkg-query: no packages found matching \$arg\" >&2; status=1; fi
done
exit \$status"
    fi
    case $2 in
        ok) stand_in sudo "[ \"\$*\" = '-n true' ] && exit 0
echo \"sudo \$*\" >>\"$work/log\"
[ \"\$1\" = -n ] && shift
while [ \"\${1#*=}\" != \"\$1\" ]; do export \"\$1\"; shift; done
\"\$@\"" ;;
        password) stand_in sudo "echo 'sudo: a password is required' >&2; exit 1" ;;
    esac
}

# Each case: name | dpkg-query there | uid | sudo | packages not installed | arguments |
# expected status | expected standard output | expected log (lines joined by ";").
while IFS='|' read -r name dpkg uid sudo absent args status out log; do
    [ -n "$name" ] || continue
    make_stand_ins "$dpkg" "$sudo"
    echo "$uid" >"$work/uid"
    : >"$work/log"
    : >"$work/installed"
    for package in "${everything[@]}"; do
        [[ " $absent " == *" $package "* ]] || echo "$package" >>"$work/installed"
    done
    # shellcheck disable=SC2086  # the arguments column is split on purpose
    (cd "$work" && env -i PATH="$work/bin" "$bash_bin" "$script" $args >"$work/stdout" 2>"$work/stderr")
    got_status=$?
    got_out=$(<"$work/stdout")
    got_err=$(<"$work/stderr")
    got_log=$(tr '\n' ';' <"$work/log" | sed 's/;$//')
    [ "$got_status" = "$status" ] || fail "$name: status $got_status, expected $status (stderr: $got_err)"
    [ "$got_out" = "$out" ] || fail "$name: printed [$got_out], expected [$out]"
    [ "$got_log" = "$log" ] || fail "$name: ran [$got_log], expected [$log]"
    if [ -z "$absent" ] && [ "$dpkg" = yes ] && [ "$status" = 0 ]; then
        [ -z "$got_err" ] || fail "$name: not quiet: $got_err"
    fi
    if [ "$status" = 1 ]; then
        grep -q "missing Debian packages: $absent" <<<"$got_err" || fail "$name: no clear message: $got_err"
    fi
done <<'EOF'
all present as root|yes|0|none|||0||
all present as a user without sudo|yes|1000|none|||0||
all present with --ci --bench|yes|1000|none||--ci --bench|0||
one missing as root|yes|0|none|libzstd-dev||0||[noninteractive] apt-get update -q;[noninteractive] apt-get install -y -q libzstd-dev
one missing as a user with sudo|yes|1000|ok|tmux||0||sudo -n DEBIAN_FRONTEND=noninteractive apt-get update -q;[noninteractive] apt-get update -q;sudo -n DEBIAN_FRONTEND=noninteractive apt-get install -y -q tmux;[noninteractive] apt-get install -y -q tmux
two missing as a user without sudo|yes|1000|none|g++ jq||1|apt-get install g++ jq|
two missing where sudo wants a password|yes|1000|password|cmake git||1|apt-get install cmake git|
a bench tool missing, not asked for|yes|0|none|hyperfine||0||
a bench tool missing, asked for|yes|0|none|hyperfine|--bench|0||[noninteractive] apt-get update -q;[noninteractive] apt-get install -y -q hyperfine
a CI tool missing, asked for|yes|0|none|libclang-rt-dev|--ci|0||[noninteractive] apt-get update -q;[noninteractive] apt-get install -y -q libclang-rt-dev
an unknown argument|yes|0|none||--all|2||
no dpkg-query on this system|no|0|none|||0||
EOF

# A DEBIAN_FRONTEND the caller chose is kept.
make_stand_ins yes none
echo 0 >"$work/uid"
: >"$work/log"
grep -vxF jq <<<"$(printf '%s\n' "${everything[@]}")" >"$work/installed"
env -i PATH="$work/bin" DEBIAN_FRONTEND=readline "$bash_bin" "$script" 2>/dev/null ||
    fail "the frontend case failed"
grep -qxF "[readline] apt-get install -y -q jq" "$work/log" || fail "DEBIAN_FRONTEND not kept: $(<"$work/log")"

echo "deps_test passed"
