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
cmake --build "$BUILD" -j"$(nproc)" --target all lmbench >"$LOG" 2>&1 || status=$?

# GNU ld notes each read-only COMDAT (typeinfo, std::string::npos) that
# clang's objects and libstdc++.a both hold: "libstdc++.a(member): duplicate
# section `.rdata$...' has different size". GCC's assembler pads these
# sections, clang's does not; the contents are the same and the linker keeps
# one. Every other diagnostic counts, a duplicate section of code or data too.
# A finding is printed after what its command made.
benign='libstdc\+\+\.a\([^)]*\): duplicate section `\.rdata\$[^'"'"']*'"'"' has different size$'
findings=""
if [ -d "$OUTPUTS" ]; then
    for log in "$OUTPUTS"/*.log; do
        made="$(head -n 1 "$log")"
        found="$(tail -n +2 "$log" | grep -v -E -e "$benign" \
                 | grep -i -E -e '(^|[: ])(warning|error)[: ]' -e 'duplicate section' || true)"
        [ -z "$found" ] || findings+="$(printf '%s\n' "$found" | sed "s|^|$made: |")"$'\n'
    done
fi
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
