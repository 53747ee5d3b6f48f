# The README opens with the two commands a new user needs, and names every package that
# scripts/deps.sh installs, so that packagers and machines without apt find them there.
set -u
source=$2
fail() { echo "FAIL: $*"; exit 1; }
readme=$source/README.md

# The lines of the first fenced code block, without blank ones.
first_block=$(awk '/^```/ { if (inside) exit; inside = 1; next } inside && NF' "$readme")
[ -n "$first_block" ] || fail "README.md has no code block"
first=$(sed -n 1p <<<"$first_block")
second=$(sed -n 2p <<<"$first_block")
[[ $first == "make run" || $first == "make run "* ]] || fail "the first command is not make run: [$first]"
[[ $second == "make test" || $second == "make test "* ]] || fail "the second command is not make test: [$second]"

packages=$(bash "$source/scripts/deps.sh" --list --ci --bench) || fail "scripts/deps.sh --list failed"
[ -n "$packages" ] || fail "scripts/deps.sh --list printed nothing"
for package in $packages; do
    grep -qF -- "\`$package\`" "$readme" || fail "README.md does not name the package $package"
done
echo "readme_test passed"
