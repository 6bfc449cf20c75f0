#!/usr/bin/env bash
# Installs the Debian packages the build, the Wine bench, the demo and the
# tests need (only those missing). Run as root on a fresh Debian 12 machine;
# harmless when all are there. Installs without recommended packages, so
# every package anything here relies on is named: the build's below, the
# bench's in scripts/bench-files.txt (with the files it checks).
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Build: CMake, the mingw-w64 cross compiler (posix threads) and windres,
# GoogleTest's sources. Bench and tests: Wine, Xvfb, xdpyinfo, xdotool,
# ImageMagick (pictures), Python (bench scripts). CI's checks: clang as a
# second compiler (it builds on the same mingw-w64 runtime and binutils),
# clang-tidy and clang-format. The release: clang with lld, which writes the
# PDBs, and LLVM's tools (llvm-objcopy takes the runtime's DWARF out of the
# shipped binaries; llvm-pdbutil, llvm-symbolizer and llvm-readobj read the
# symbols and resources back).
PACKAGES=(cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
          googletest wine wine64 xvfb x11-utils xdotool imagemagick python3
          clang clang-tidy clang-format lld llvm)
# The bench's own files: fonts, the locale sources, Wine, Xvfb.
while read -r path package _; do
    case "$path" in ''|'#'*) continue ;; esac
    PACKAGES+=("$package")
done < "$HERE/bench-files.txt"
missing=()
for p in $(printf '%s\n' "${PACKAGES[@]}" | sort -u); do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}" >&2
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
