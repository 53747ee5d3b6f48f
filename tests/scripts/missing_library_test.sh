# A library that is not there stops the configure step with its name and the Debian
# package to install. Each case hides one library from a fresh configure of the tree.
set -u
source=$2
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tvx-missing.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/no-pkgconfig-files" "$work/only-libzstd" "$work/libzstd-libisal"
for pc in libzstd libisal; do
    ln -s "$(pkg-config --variable pcfiledir $pc)/$pc.pc" "$work/libzstd-libisal/" || fail "no $pc.pc"
done
ln -s "$work/libzstd-libisal/libzstd.pc" "$work/only-libzstd/"

# Each case: what hides the library | the expected message.
while IFS='|' read -r hide expected; do
    rm -rf "$work/build"
    case $hide in
        no-pkgconfig-files | only-libzstd | libzstd-libisal) args=() env=(PKG_CONFIG_LIBDIR="$work/$hide") ;;
        *) args=("-DCMAKE_DISABLE_FIND_PACKAGE_$hide=ON") env=() ;;
    esac
    out=$(env "${env[@]}" cmake -S "$source" -B "$work/build" "${args[@]}" 2>&1) &&
        fail "configure without $hide succeeded"
    out=$(tr -s ' \n' '  ' <<<"$out")
    [[ $out == *"$expected"* ]] || fail "without $hide: no [$expected] in: $out"
done <<'LIST'
Curses|ncursesw not found: install libncurses-dev
ZLIB|zlib not found: install zlib1g-dev
BZip2|libbz2 not found: install libbz2-dev
LibLZMA|liblzma not found: install liblzma-dev
PkgConfig|pkg-config not found: install pkg-config
no-pkgconfig-files|libzstd not found: install libzstd-dev
only-libzstd|libisal not found: install libisal-dev
libzstd-libisal|libutf8proc not found: install libutf8proc-dev
GTest|GoogleTest not found: install libgtest-dev
LIST
echo "missing_library_test passed"
