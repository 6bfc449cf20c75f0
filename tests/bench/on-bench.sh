#!/usr/bin/env bash
# Runs one test program on a Wine bench other than the suite's own: the one
# LM_BENCH_LANGUAGE and LM_BENCH_DPI name (scripts/bench-env.sh: the English
# desktop, a display at 144 DPI, or both), with a prefix, display and
# wineserver of its own. The bench is brought up for the program and taken
# down after it, unless it was up already (a demo on it, for instance); the
# prefix is kept, so only the first run pays for creating it.
#
#   LM_BENCH_LANGUAGE=en LM_BENCH_DPI=144 on-bench.sh PROGRAM [ARGUMENTS...]
#
# Its exit status is the program's.
set -euo pipefail
SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)"
export LM_FORCE_XVFB=1
# The bench's warm-up program is built beside the test programs.
export LM_BIN_DIR="${LM_BIN_DIR:-$(cd "$(dirname "$1")" && pwd)}"
own_bench=""
"$SCRIPTS/bench.sh" running || own_bench=1
cleanup() { if [ -n "$own_bench" ]; then "$SCRIPTS/bench.sh" down; fi; }
trap cleanup EXIT
"$SCRIPTS/bench.sh" up
status=0
"$SCRIPTS/wine-run" "$@" || status=$?
exit "$status"
