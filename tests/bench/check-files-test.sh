#!/usr/bin/env bash
# The bench's own check of the files it relies on (scripts/bench.sh check),
# run on the build host against a made-up root: with every listed file there
# it passes; with any one of them missing it stops with one line that names
# the file and its Debian package; a registry file that refers to a file or
# a font family the list does not cover is refused.
set -uo pipefail
SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A copy of the bench's scripts, so the list and the registry can be altered.
mkdir -p "$work/scripts"
cp "$SCRIPTS/bench.sh" "$SCRIPTS/bench-env.sh" "$SCRIPTS/bench-files.txt" "$SCRIPTS/bench-registry.txt" "$work/scripts/"
export LM_BENCH_ROOT="$work/root" LM_WINEPREFIX="$work/prefix" LM_BENCH_STATE="$work/state"

entries=()
while read -r path package _; do
    case "$path" in ''|'#'*) continue ;; esac
    entries+=("$path $package")
    mkdir -p "$LM_BENCH_ROOT$(dirname "$path")"
    : > "$LM_BENCH_ROOT$path"
done < "$SCRIPTS/bench-files.txt"
[ ${#entries[@]} -gt 0 ] || fail "bench-files.txt lists no file"

# check SCRIPT-DIR EXPECTED-STATUS EXPECTED-LINE: runs the check, compares
# its status and its whole standard error.
check() {
    local err status
    err="$(bash "$1/bench.sh" check 2>&1 >/dev/null)"; status=$?
    [ "$status" -eq "$2" ] || fail "status $status, expected $2 (stderr: $err)"
    [ "$err" = "$3" ] || fail "stderr '$err', expected '$3'"
}

echo "every listed file present"
check "$work/scripts" 0 ""

for entry in "${entries[@]}"; do
    path="${entry% *}" package="${entry#* }"
    echo "missing $path"
    mv "$LM_BENCH_ROOT$path" "$LM_BENCH_ROOT$path.away"
    check "$work/scripts" 1 "bench: missing $path (Debian package $package; scripts/setup.sh installs it)"
    mv "$LM_BENCH_ROOT$path.away" "$LM_BENCH_ROOT$path"
done

echo "registry names a file the list leaves out"
sed -i '\#/usr/share/wine/fonts/marlett.ttf#d' "$work/scripts/bench-files.txt"
check "$work/scripts" 1 "bench: bench-registry.txt names /usr/share/wine/fonts/marlett.ttf, which bench-files.txt does not list"
cp "$SCRIPTS/bench-files.txt" "$work/scripts/"

echo "registry substitutes a font family no listed file brings"
sed -i 's/[[:space:]]IPAPGothic$//' "$work/scripts/bench-files.txt"
check "$work/scripts" 1 "bench: bench-registry.txt substitutes the font IPAPGothic, which no file in bench-files.txt brings"

[ "$failures" -eq 0 ] && echo "all cases held"
exit $((failures > 0))
