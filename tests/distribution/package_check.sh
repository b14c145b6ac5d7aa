#!/bin/sh
# Installs the build into a temporary prefix and uses it as an application
# developer would, from the prefix alone: only public headers are there and
# each compiles with the flag vantlew.pc gives, in one unit with probinw.h
# before or after them; units with probinw.h before the label map header
# link together and against the static archive; the C program of examples/
# is built against probinw with pkg-config, then again, with a C++ program
# against vantlew, through find_package(vantle). All three look up words
# in a network that the installed kelvo saved and must write what the
# installed lookup writes.
#
#   package_check.sh CMAKE CC CXX BUILD_DIR SOURCE_DIR [COMPILER-FLAGS]
# Status 77 (skipped) without pkg-config.
set -eu
cmake=$1 cc=$2 cxx=$3 build=$4 source=$5 flags=${6:-}
command -v pkg-config >/dev/null 2>&1 || { echo "pkg-config is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "$1"; exit 1; }

for page in man1/kelvo.1 man1/dovric.1 man1/pellar.1 man1/lookup.1 man1/tokenize.1 man3/probinw.3; do
  [ -f "$prefix/share/man/$page" ] || fail "not installed: share/man/$page"
done
leaked=$(find "$prefix/include" -path '*/internal/*' -o -name '*_internal.h' -o -path '*/platform/*')
[ -z "$leaked" ] || fail "internal headers installed: $leaked"
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name vantlew.pc)")
export PKG_CONFIG_PATH
libdir=$(pkg-config --variable=libdir vantlew)

# Every public header, all in one unit, from the package's flag.
(cd "$prefix/include/vantle" && find . -name '*.h' | sort | sed 's|^\./\(.*\)|#include "\1"|') > headers.cc
echo 'int main() { return 0; }' >> headers.cc
# shellcheck disable=SC2046
"$cxx" -std=c++20 $flags -fsyntax-only $(pkg-config --cflags vantlew) headers.cc || fail "the public headers do not compile"
# probinw.h, whose C records the core headers also define, before every
# public header and after them.
{ echo '#include <probinw.h>'; cat headers.cc; } > probinw_first.cc
{ cat headers.cc; echo '#include <probinw.h>'; } > probinw_last.cc
for unit in probinw_first probinw_last; do
  # shellcheck disable=SC2046
  "$cxx" -std=c++20 $flags -fsyntax-only $(pkg-config --cflags vantlew probinw) $unit.cc ||
    fail "the public headers do not compile with probinw.h ($unit)"
done
# Units that include probinw.h and then the core's label map header define
# none of the built-in ids: two of them link together against the shared
# libraries, and one alone against the static archive.
for unit in ids_main ids_other; do
  printf '#include <probinw.h>\n#include "core/label_map.h"\nuint32_t %s() { return EPSILON + OTHER + ALTCHAIN_SYMBOL + (current_lower_match != nullptr); }\n' \
    $unit > $unit.cc
done
echo 'int main() { return ids_main() == 3 ? 0 : 1; }' >> ids_main.cc
for unit in ids_main ids_other; do
  # shellcheck disable=SC2046
  "$cxx" -std=c++20 $flags -c $(pkg-config --cflags vantlew probinw) $unit.cc -o $unit.o || fail "$unit.cc does not compile"
  defined=$(nm $unit.o | grep -E ' [A-TV-Z] (EPSILON|OTHER|ALTCHAIN_SYMBOL)$' || true)
  [ -z "$defined" ] || fail "$unit.o defines a built-in id: $defined"
done
# shellcheck disable=SC2046
"$cxx" $flags ids_main.o ids_other.o $(pkg-config --libs probinw) -o ids_shared ||
  fail "units with probinw.h and the label map header do not link against the shared libraries"
"$cxx" $flags ids_main.o "$libdir/libvantlew_static.a" -o ids_static ||
  fail "a unit with probinw.h and the label map header does not link against the static archive"
LD_LIBRARY_PATH=$libdir ./ids_shared || fail "the built-in ids differ from 0, 1 and 2 (shared libraries)"
./ids_static || fail "the built-in ids differ from 0, 1 and 2 (static archive)"

cat > net.script <<'SCRIPT'
regex {cat}:{chat} | {dog}:{chien} | {dogs}:{chiens} | {dog}:{chiens} ;
save stack net.fst
SCRIPT
"$prefix/bin/kelvo" -q -f net.script >/dev/null
printf 'chien\nchiens\nchat\nchats\noiseau\n' > words
"$prefix/bin/lookup" net.fst < words > expected 2>/dev/null

# shellcheck disable=SC2046
"$cc" $flags -Wall -Wextra -Werror "$source/examples/analyse.c" $(pkg-config --cflags --libs probinw) -o analyse ||
  fail "the C client does not build with pkg-config"
LD_LIBRARY_PATH=$libdir ./analyse net.fst < words > c.out
diff expected c.out || fail "the C client of probinw differs from lookup"

"$cmake" -S "$source/tests/distribution/clients" -B cxx -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" \
  -DANALYSE_SOURCE="$source/examples/analyse.c" >/dev/null || fail "find_package(vantle) fails"
"$cmake" --build cxx >/dev/null || fail "the clients do not build with the CMake package"
LD_LIBRARY_PATH=$libdir ./cxx/apply_words net.fst < words > cxx.out
diff expected cxx.out || fail "the C++ client of vantlew differs from lookup"
LD_LIBRARY_PATH=$libdir ./cxx/analyse net.fst < words > cmake_c.out
diff expected cmake_c.out || fail "the C client built with vantle::probinw differs from lookup"

# --- The static archive -------------------------------------------------
# The reference pages are installed with the programs' pages. A program
# linked through the CMake package's vantle::vantlew_static, and one linked
# with -static and `pkg-config --static --libs vantlew` (not in sanitizer
# builds, whose runtimes do not link into a static program), need no
# libvantlew.so and run with no library path.
for page in man3/vantlew.3 man5/vantle-lexicon.5 man5/vantle-twolevel.5 man7/vantle-regex.7; do
  [ -f "$prefix/share/man/$page" ] || fail "not installed: share/man/$page"
done
needs_vantlew() { readelf -d "$1" | grep -q 'NEEDED.*libvantlew'; }
needs_vantlew ./cxx/apply_words_static && fail "vantle::vantlew_static links libvantlew.so"
env -i ./cxx/apply_words_static net.fst < words > static_cmake.out
diff expected static_cmake.out || fail "the C++ client on vantle::vantlew_static differs from lookup"
if [ -z "$flags" ]; then
  # shellcheck disable=SC2046
  "$cxx" -std=c++20 -static "$source/tests/distribution/clients/apply_words.cc" \
    $(pkg-config --static --cflags --libs vantlew) -o apply_words_static ||
    fail "the C++ client does not link statically with pkg-config --static"
  needs_vantlew ./apply_words_static && fail "pkg-config --static links libvantlew.so"
  env -i ./apply_words_static net.fst < words > static_pc.out
  diff expected static_pc.out || fail "the C++ client linked with pkg-config --static differs from lookup"
fi
# --- end of the static archive -------------------------------------------
