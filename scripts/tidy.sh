#!/usr/bin/env bash
# Runs clang-tidy over every source file of the tree, each file once, with the
# checks of the nearest .clang-tidy (the top one for the product; tests/,
# tools/ and bench/ adjust it). Headers of our own folders are checked through
# the files that include them (HeaderFilterRegex); GoogleTest's and the
# system's are not.
#
#   scripts/tidy.sh [FOLDER|FILE ...]   only sources under these (default: all)
#
# The compile database comes from configuring (not building) the tree with the
# mingw-w64 toolchain into ${LM_TIDY_BUILD_DIR:-build-tidy}. clang-tidy parses
# for the x86_64-w64-mingw32 target with the posix libstdc++ headers of the
# installed cross compiler. Prints what it checked and every finding, and
# exits non-zero when there is any finding.
# Needs: clang-tidy (Debian package clang-tidy), python3, cmake and the
# mingw-w64 cross compiler (scripts/setup.sh).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LM_TIDY_BUILD_DIR:-$ROOT/build-tidy}"
TIDY="${LM_CLANG_TIDY:-clang-tidy}"
JOBS="${LM_TIDY_JOBS:-$(nproc)}"
CXX=x86_64-w64-mingw32-g++-posix
TARGET=x86_64-w64-mingw32

command -v "$TIDY" >/dev/null || { echo "tidy: $TIDY not found (Debian package clang-tidy)" >&2; exit 2; }
command -v "$CXX" >/dev/null || { echo "tidy: $CXX not found (scripts/setup.sh installs it)" >&2; exit 2; }

start=$(date +%s)
# Configure only: no source is generated, so the database is complete without
# a build. Include paths go on the command line, not into response files.
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
      -DCMAKE_CXX_USE_RESPONSE_FILE_FOR_INCLUDES=OFF >/dev/null

# The cross compiler's own header search list: its libstdc++ folders are
# handed to clang; its C headers' folder gives the sysroot. GCC's private
# headers (intrinsics and the like) are left to clang's own.
mapfile -t searched < <("$CXX" -E -x c++ - -v </dev/null 2>&1 |
    sed -n '/#include <...> search starts here/,/End of search list/p' | sed -n 's/^ //p')
extra=(--extra-arg-before=--target=$TARGET)
sysroot=""
for dir in "${searched[@]}"; do
    dir="$(realpath -m "$dir")"
    case "$dir" in
        */include/c++*) extra+=("--extra-arg-before=-isystem$dir") ;;
        */$TARGET/include) sysroot="${dir%/include}" ;;
    esac
done
[ -n "$sysroot" ] || { echo "tidy: cannot find the $TARGET headers of $CXX" >&2; exit 2; }
extra+=("--extra-arg-before=--sysroot=$sysroot")

# One entry per source file of ours (a file built into several targets is
# parsed once), limited to the folders asked for.
DB="$BUILD/tidy-db"
mkdir -p "$DB"
python3 - "$ROOT" "$BUILD/compile_commands.json" "$DB/compile_commands.json" "$@" <<'EOF'
import json, os, sys
root, src, dst, wanted = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
wanted = [os.path.realpath(w) for w in wanted] or [root]
seen, kept = set(), []
for entry in json.load(open(src)):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if path in seen or not path.startswith(root + "/"):
        continue
    if not any(path == w or path.startswith(w + "/") for w in wanted):
        continue
    seen.add(path)
    kept.append(dict(entry, file=path))
json.dump(kept, open(dst, "w"), indent=1)
EOF
mapfile -t files < <(python3 -c 'import json,sys; [print(e["file"]) for e in json.load(open(sys.argv[1]))]' "$DB/compile_commands.json")
[ ${#files[@]} -gt 0 ] || { echo "tidy: no source file under: $*" >&2; exit 2; }
folders="$(printf '%s\n' "${files[@]#"$ROOT"/}" | cut -d/ -f1 | sort | uniq -c | awk '{printf "%s%s (%s)", sep, $2, $1; sep=", "}')"
echo "tidy: checking ${#files[@]} source files with $("$TIDY" --version | sed -n 's/.*version /clang-tidy /p'), $JOBS in parallel: $folders"

# Each file's output into a log of its own, so parallel runs do not mix.
LOGS="$BUILD/tidy-logs"
rm -rf "$LOGS"; mkdir -p "$LOGS"
export TIDY DB LOGS
printf '%s\n' "${files[@]}" | xargs -P "$JOBS" -I{} sh -c \
    'log="$LOGS/$(echo "$1" | tr / _).log"; "$TIDY" -p "$DB" --quiet "$@" >"$log" 2>&1 || echo "$1" >>"$log.failed"' \
    tidy-one {} "${extra[@]}" || true

# A header included by many files is reported once per file: each finding is
# listed once. A finding placed in a system header (a declaration that ours
# must match) also names the first line of ours that its notes point at.
findings="$(python3 - "$ROOT" "$LOGS" <<'EOF'
import glob, re, sys
root, logs = sys.argv[1], sys.argv[2]
diag = re.compile(r"^(\S.*?):\d+:\d+: (error|warning|note): ")
found = set()
for log in glob.glob(logs + "/*.log"):
    outside = None  # a finding outside our tree, waiting for a note inside it
    for line in open(log, errors="replace"):
        m = diag.match(line.rstrip("\n"))
        if not m:
            continue
        text = m.string.replace(",-warnings-as-errors]", "]")
        if m.group(2) != "note":
            if outside:
                found.add(outside)
            outside = None if text.startswith(root + "/") else text
            if not outside:
                found.add(text)
        elif outside and text.startswith(root + "/"):
            found.add(outside + "  (see " + text.split(": note:")[0] + ")")
            outside = None
    if outside:
        found.add(outside)
print("\n".join(sorted(found)))
EOF
)"
failed=$(find "$LOGS" -name '*.failed' | wc -l)
count=$(printf '%s' "$findings" | grep -c . || true)
elapsed=$(( $(date +%s) - start ))
if [ "$count" -gt 0 ]; then
    printf '%s\n' "$findings" | sed "s|$ROOT/||g"
    echo "tidy: findings by check:"
    printf '%s\n' "$findings" | sed -n 's/.*\[\([^]]*\)\]$/\1/p' | sort | uniq -c | sort -rn | sed 's/^/  /'
fi
if [ "$failed" -gt 0 ] && [ "$count" -eq 0 ]; then
    # clang-tidy failed without a finding we could read: show its output.
    for f in "$LOGS"/*.failed; do cat "${f%.failed}"; done
fi
echo "tidy: ${#files[@]} files checked in ${elapsed}s, $count findings, $failed files with findings or errors"
[ "$count" -eq 0 ] && [ "$failed" -eq 0 ]
