#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds, prepares the Wine
# bench and runs every test under Wine. Extra arguments go to ctest.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LM_BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/setup.sh"
export LM_BIN_DIR="$BUILD/bin"
# The tests (pictures among them) run on a private Xvfb even when a display is set.
export LM_FORCE_XVFB=1
cleanup() { "$ROOT/scripts/bench.sh" down; }
trap cleanup EXIT
# The bench is up before the build. The build does not run the test programs:
# ctest lists each program's tests by running it under Wine just before its
# tests run (discovery at test time, tests/CMakeLists.txt).
"$ROOT/scripts/bench.sh" up
"$ROOT/scripts/build.sh"
"$ROOT/scripts/bench.sh" up  # installs the freshly built stand-in viewer
cd "$BUILD"
# Two at a time: windowless test programs run beside those that hold the
# desktop lock (tests/CMakeLists.txt).
ctest --output-on-failure --timeout 300 -j2 "$@"
