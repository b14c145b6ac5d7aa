#!/usr/bin/env bash
# Installs what is missing of the build tools on a Debian machine: cmake,
# ninja, g++, flex, bison and GoogleTest. Does nothing when all are there.
#
# With --test it also installs, when it can, what some tests need and skip
# without: Unicode's character data (the case tables), Graphviz (dot
# output), pkg-config (the installed packages), groff (the manual pages)
# and an English word list. A failure there is reported, not fatal.
set -euo pipefail

extras=()
if [ "${1:-}" = "--test" ]; then
  [ -f /usr/share/unicode/UnicodeData.txt ] || extras+=(unicode-data)
  command -v dot >/dev/null 2>&1 || extras+=(graphviz)
  command -v pkg-config >/dev/null 2>&1 || extras+=(pkg-config)
  command -v groff >/dev/null 2>&1 || extras+=(groff-base)
  [ -f /usr/share/dict/american-english ] || extras+=(wamerican)
fi

missing=()
need_command() { command -v "$1" >/dev/null 2>&1 || missing+=("$2"); }
need_command cmake cmake
need_command ninja ninja-build
need_command g++ g++
need_command flex flex
need_command bison bison
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)

[ ${#missing[@]} -eq 0 ] && [ ${#extras[@]} -eq 0 ] && exit 0

# Without a way to install, missing build tools stop the build; missing
# test extras only leave their tests skipped.
cannot() {
  if [ ${#missing[@]} -gt 0 ]; then
    echo "$1; please install: ${missing[*]}" >&2
    exit 1
  fi
  echo "$1; the tests that need ${extras[*]} are skipped." >&2
  exit 0
}
command -v apt-get >/dev/null 2>&1 || cannot "apt-get is not available"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || cannot "Not root and no sudo"
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing build tools: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
fi
if [ ${#extras[@]} -gt 0 ]; then
  echo "Installing what the tests use: ${extras[*]}"
  { [ ${#missing[@]} -gt 0 ] || "${sudo[@]}" apt-get update -qq; } &&
    "${sudo[@]}" apt-get install -y -qq "${extras[@]}" ||
    echo "Could not install ${extras[*]}; the tests that need them are skipped." >&2
fi
