#!/usr/bin/env bash
# Installs what is missing of the build tools on a Debian machine: cmake,
# ninja, g++, flex, bison and GoogleTest. Does nothing when all are there.
#
# With --test it also installs, when it can, what some tests need and skip
# without: Unicode's character data (the case tables), Graphviz (dot
# output), pkg-config (the installed packages), groff (the manual pages),
# an English word list, and OpenFst's command-line programs (Debian's
# libfst-tools, for the AT&T interop test) where the distribution has
# them. A failure there is reported, not fatal.
set -euo pipefail

extras=()
fst_tools=()
if [ "${1:-}" = "--test" ]; then
  command -v fstcompile >/dev/null 2>&1 || fst_tools=(libfst-tools)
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

[ ${#missing[@]} -eq 0 ] && [ ${#extras[@]} -eq 0 ] && [ ${#fst_tools[@]} -eq 0 ] && exit 0

# Without a way to install, missing build tools stop the build; missing
# test extras only leave their tests skipped.
cannot() {
  if [ ${#missing[@]} -gt 0 ]; then
    echo "$1; please install: ${missing[*]}" >&2
    exit 1
  fi
  echo "$1; the tests that need ${extras[*]} ${fst_tools[*]} are skipped." >&2
  exit 0
}
command -v apt-get >/dev/null 2>&1 || cannot "apt-get is not available"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || cannot "Not root and no sudo"
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
updated=0
update_once() { [ $updated -eq 1 ] || { "${sudo[@]}" apt-get update -qq && updated=1; }; }
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing build tools: ${missing[*]}"
  update_once
  "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
fi
if [ ${#extras[@]} -gt 0 ]; then
  echo "Installing what the tests use: ${extras[*]}"
  update_once && "${sudo[@]}" apt-get install -y -qq "${extras[@]}" ||
    echo "Could not install ${extras[*]}; the tests that need them are skipped." >&2
fi
# Apart from the others: a distribution without the package still gets
# the rest.
if [ ${#fst_tools[@]} -gt 0 ]; then
  if update_once && [ -n "$(apt-cache policy libfst-tools 2>/dev/null | sed -n 's/^ *Candidate: *//p' | grep -v '(none)')" ]; then
    echo "Installing OpenFst's command-line programs: ${fst_tools[*]}"
    "${sudo[@]}" apt-get install -y -qq "${fst_tools[@]}" ||
      echo "Could not install ${fst_tools[*]}; the AT&T interop test is skipped." >&2
  else
    echo "This distribution has no libfst-tools; the AT&T interop test is skipped." >&2
  fi
fi
