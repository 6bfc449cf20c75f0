#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds, prepares the Wine
# bench and runs every test under Wine. Extra arguments go to ctest.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LM_BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh"
export LM_BIN_DIR="$BUILD/bin"
cleanup() { "$ROOT/scripts/bench.sh" down; }
trap cleanup EXIT
"$ROOT/scripts/bench.sh" up
cd "$BUILD"
ctest --output-on-failure --timeout 300 "$@"
