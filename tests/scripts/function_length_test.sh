# No function body in engine/ or screens/ runs over 80 lines, but those on the known list;
# first, the counter itself on a small file of the forms it must tell apart.
set -u
source=$2
fail() { echo "FAIL: $*"; exit 1; }
check=$source/scripts/function_length.py
work=$(mktemp -d "${TMPDIR:-/tmp}/tvx-length.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
cat >"$work/src/forms.cpp" <<'CPP'
#include <x>
#define BRACE {
namespace n {
struct S {
    S(int a) : a_(a), b_{a} {
        int x = 1;
        x += 2;
    }
    int f() const { return 1; }
    int a_, b_;
};
static const int table[] = {
    1, 2,
};
template <class T>
__attribute__((always_inline)) inline int g(T t) {
    auto l = [&] {
        return "}";
    };
    // }
    return '}' + 1'000;
}
int S2::h() noexcept
{
    /* { */
    const char* r = R"(})";
    return 0;
}
}  // namespace n
CPP
# Each: name lines (every function, longest first, as --max -1 lists them).
expected='g 5
S2::h 3
S 2
f 0'
got=$(python3 "$check" --list --max -1 "$work" src | sed 's/^[^ ]* //' | sort -k2,2nr -k1,1)
[ "$got" = "$expected" ] || fail "the counter read forms.cpp as: $got"

# A function over the limit that is not on the known list fails; listed, it passes; a
# listed one under the limit fails too.
python3 "$check" --max 4 "$work" src >"$work/out" && fail "g over 4 lines passed"
grep -q 'src/forms.cpp:16 g 5  <- over the limit' "$work/out" || fail "no line for g: $(cat "$work/out")"
echo 'src/forms.cpp g  # known' >"$work/known"
python3 "$check" --max 4 --known "$work/known" "$work" src >/dev/null || fail "a known g failed"
python3 "$check" --max 5 --known "$work/known" "$work" src >"$work/out" && fail "a known g under the limit passed"
grep -q 'no longer over' "$work/out" || fail "no word of g under the limit: $(cat "$work/out")"

python3 "$check" --known "$source/scripts/long_functions.txt" "$source" engine screens ||
    fail "functions over 80 lines (split them, or for now list them in scripts/long_functions.txt)"
echo PASS
