#!/usr/bin/env bash
# Builds the benchmark, the floor program and the monitor, prepares the Wine
# bench and prints the table of figures. Extra arguments go to lmbench
# (--quick, --only NAME). The build goes to $LM_BENCH_BUILD (default
# build-bench beside this folder), with as many jobs as the machine has cores.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LM_BENCH_BUILD:-$ROOT/build-bench}"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
          -DCMAKE_BUILD_TYPE=Release -DLM_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$BUILD" -j"$(nproc)" --target lmbench >/dev/null
"$ROOT/scripts/bench.sh" up
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
status=0
"$ROOT/scripts/wine-run" "$BUILD/bin/lmbench.exe" "$@" || status=$?
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
