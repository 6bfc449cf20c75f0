#!/usr/bin/env bash
# Builds everything with clang as well (cmake/clang-mingw-w64-x86_64.cmake):
# the monitor, the link DLL, the driver, the stand-in viewer, the English
# pack, the tests and the bench programs, into ${LM_CLANG_BUILD_DIR:-build-clang}.
# Prints one line: what was built and whether there were findings. Compiler
# warnings are errors (-Werror); a warning from the linker is a finding too.
# The whole log is kept in the build folder as clang-build.log, each
# compile's and link's output apart in outputs/.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LM_CLANG_BUILD_DIR:-$ROOT/build-clang}"
LOG="$BUILD/clang-build.log"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/clang-mingw-w64-x86_64.cmake" \
          -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
# Every compile and link writes its output to a file of its own
# (scripts/log-apart.sh, as CMake's launcher), named by what it makes: the
# findings are read from those files, never from the build's merged stream,
# where two commands that run at once can mix their lines.
OUTPUTS="$BUILD/outputs"
apart="$ROOT/scripts/log-apart.sh;$OUTPUTS;$BUILD"
cmake "$BUILD" -DCMAKE_C_COMPILER_LAUNCHER="$apart" -DCMAKE_CXX_COMPILER_LAUNCHER="$apart" \
      -DCMAKE_C_LINKER_LAUNCHER="$apart" -DCMAKE_CXX_LINKER_LAUNCHER="$apart" >/dev/null
rm -rf "$OUTPUTS"
status=0
# The bench programs are not part of "all"; lmbench brings the floor program.
# make's --output-sync keeps each target's own output (resource compiles,
# post-build steps) in one piece in the merged stream as well.
cmake --build "$BUILD" -j"$(nproc)" --target all lmbench -- --output-sync=target >"$LOG" 2>&1 || status=$?

# Every diagnostic counts. (Its programs link with lld, which, unlike GNU ld,
# does not note the read-only COMDATs that clang's objects and libstdc++.a
# both hold.) A finding is printed after what its command made.
pattern='(^|[: ])(warning|error)[: ]|duplicate section'
findings=""
if [ -d "$OUTPUTS" ]; then
    for log in "$OUTPUTS"/*.log; do
        made="$(head -n 1 "$log")"
        found="$(tail -n +2 "$log" | grep -i -E -e "$pattern" || true)"
        [ -z "$found" ] || findings+="$(printf '%s\n' "$found" | sed "s|^|$made: |")"$'\n'
    done
fi
# What no launched command wrote (the resource compiler, post-build steps)
# is read from the merged stream, once.
others="$(grep -i -E -e "$pattern" "$LOG" | grep -v -x -F -f <(tail -q -n +2 "$OUTPUTS"/*.log 2>/dev/null) || true)"
[ -z "$others" ] || findings+="$(printf '%s\n' "$others" | sed "s|^|build log: |")"$'\n'
findings="$(printf '%s' "$findings" | sort)"
if [ -n "$findings" ]; then
    printf '%s\n' "$findings" | head -n 50
fi
if [ "$status" -ne 0 ]; then
    [ -n "$findings" ] || tail -n 30 "$LOG"
    echo "clang build: FAILED (exit $status; log: $LOG)"
    exit 1
fi
bin="$BUILD/bin"
programs=$(find "$bin" -name '*.exe' | wc -l)
libraries=$(find "$bin" -name '*.dll' | wc -l)
count=$(printf '%s' "$findings" | grep -c . || true)
if [ "$count" -ne 0 ]; then
    echo "clang build: $programs programs and $libraries DLLs in $bin; $count findings (log: $LOG)"
    exit 1
fi
echo "clang build: $programs programs and $libraries DLLs in $bin (monitor, link, driver, viewer, English pack, bench, tests); no warnings"
