#!/usr/bin/env bash
# Runs one test program on an English desktop: the English Wine bench
# (LM_BENCH_LANGUAGE=en, scripts/bench-env.sh: locale en_US.UTF-8, a prefix,
# display and wineserver of its own beside the Japanese bench the rest of the
# suite uses). It is brought up for the program and taken down after it,
# unless it was up already (the English demo, for instance); the prefix is
# kept, so only the first run pays for creating it.
#
#   english-desktop.sh PROGRAM [ARGUMENTS...]    the program's exit status
set -euo pipefail
SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)"
export LM_BENCH_LANGUAGE=en LM_FORCE_XVFB=1
own_bench=""
"$SCRIPTS/bench.sh" running || own_bench=1
cleanup() { if [ -n "$own_bench" ]; then "$SCRIPTS/bench.sh" down; fi; }
trap cleanup EXIT
"$SCRIPTS/bench.sh" up
status=0
"$SCRIPTS/wine-run" "$@" || status=$?
exit "$status"
