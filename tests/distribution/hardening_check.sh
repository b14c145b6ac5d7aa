#!/bin/sh
# Installs the build into a temporary prefix and checks with readelf that
# each installed program and shared library is hardened: full RELRO (a
# GNU_RELRO segment and every symbol bound at load, BIND_NOW), stack
# canaries (it calls __stack_chk_fail), the checked forms of the C
# library's functions (it calls a __*_chk function) when FORTIFY is ON,
# and, for the programs, a position-independent executable; kelvo linked
# statically (no shared library needed) when STATIC_KELVO is ON. Prints
# one line of flags a file.
#
#   hardening_check.sh CMAKE BUILD_DIR FORTIFY STATIC_KELVO
# Status 77 (skipped) without readelf.
set -eu
cmake=$1 build=$2 fortify=$3 static_kelvo=$4
command -v readelf >/dev/null 2>&1 || { echo "readelf is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
status=0
check() { # FILE KIND
  file=$1 kind=$2 flags="" missing=""
  headers=$(readelf -hW "$file") dynamic=$(readelf -dW "$file")
  segments=$(readelf -lW "$file") symbols=$(readelf --dyn-syms -W "$file")
  # A static executable (kelvo, where the linker makes static PIEs) has
  # the C library inside: its own symbol table tells what it calls.
  printf "%s\n" "$dynamic" | grep -q NEEDED || symbols=$(readelf -sW "$file")
  has() { if [ "$2" = yes ]; then flags="$flags $1"; else missing="$missing $1"; fi; }
  yes_if() { if eval "$1"; then echo yes; else echo no; fi; }
  has RELRO "$(yes_if 'printf "%s\n" "$segments" | grep -q GNU_RELRO')"
  has BIND_NOW "$(yes_if 'printf "%s\n" "$dynamic" | grep -qE "BIND_NOW|FLAGS_1.*[[:space:]]NOW"')"
  has stack-protector "$(yes_if 'printf "%s\n" "$symbols" | grep -q " __stack_chk_fail"')"
  if [ "$fortify" = ON ]; then
    has FORTIFY "$(yes_if 'printf "%s\n" "$symbols" | grep -v __stack_chk_fail | grep -qE " __[a-z0-9_]+_chk(@|$)"')"
  fi
  if [ "$kind" = program ]; then
    has PIE "$(yes_if 'printf "%s\n" "$headers" | grep -q "Type:[[:space:]]*DYN" &&
                      printf "%s\n" "$dynamic" | grep -q "FLAGS_1.*PIE"')"
    if [ "$(basename "$file")" = kelvo ] && [ "$static_kelvo" = ON ]; then
      has static "$(yes_if '! printf "%s\n" "$dynamic" | grep -q NEEDED')"
    fi
  fi
  echo "$(basename "$file"):$flags"
  [ -z "$missing" ] || { echo "  missing:$missing"; status=1; }
}
for program in kelvo dovric pellar lookup tokenize; do
  [ -f "$prefix/bin/$program" ] || { echo "not installed: bin/$program"; status=1; continue; }
  check "$prefix/bin/$program" program
done
for library in vantlew probinw; do
  file=$(find "$prefix" -name "lib$library.so.*" -type f | head -n 1)
  [ -n "$file" ] || { echo "not installed: lib$library.so"; status=1; continue; }
  check "$file" library
done
exit $status
