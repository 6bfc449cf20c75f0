#!/usr/bin/env bash
# Renews the pictures of the dialogs under docs/images/ after a deliberate
# change to a template, a string or the bench's fonts. It builds what it
# needs, shows every dialog once through lmdrive (demo/pictures.lmd) on the
# Wine bench, and replaces the pictures; the golden-image test
# (tests/golden/) then compares against the new ones. Look at them before
# committing: git diff --stat docs/images shows which ones changed.
#
#   scripts/update-golden.sh             the Japanese pictures, docs/images/
#   scripts/update-golden.sh --english   the English ones, docs/images/en/:
#                                        demo/pictures-en.lmd on the English
#                                        bench, with the English resource pack
#                                        beside the monitor (tests/langpack)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LM_BUILD_DIR:-$ROOT/build}"
IMAGES="$ROOT/docs/images"
SCRIPT="$ROOT/demo/pictures.lmd"
case "${1:-}" in
"") ;;
--english)
    export LM_BENCH_LANGUAGE=en
    IMAGES="$ROOT/docs/images/en"
    SCRIPT="$ROOT/demo/pictures-en.lmd" ;;
*)  echo "usage: $0 [--english]" >&2; exit 2 ;;
esac

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
          -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
echo "update-golden: building the monitor and lmdrive" >&2
cmake --build "$BUILD" -j"$(nproc)" --target LabelMonitor LabelMonitorENU zemousup64 lmdrive >/dev/null

# The bench: brought up here and taken down at the end only when it was not
# running already (someone else's bench stays as it is).
export LM_BIN_DIR="$BUILD/bin"
started_bench=""
"$ROOT/scripts/bench.sh" running || started_bench=1
work="$(mktemp -d)"
cleanup() {
    rm -rf "$work"
    if [ -n "$started_bench" ]; then "$ROOT/scripts/bench.sh" down; fi
}
trap cleanup EXIT
"$ROOT/scripts/bench.sh" up

# lmdrive writes the pictures into its current folder. Under Wine the host's
# root is drive Z:.
echo "update-golden: showing every dialog" >&2
(cd "$work" && "$ROOT/scripts/wine-run" "$BUILD/bin/lmdrive.exe" -q --json lmdrive.json \
     --script "Z:$SCRIPT")

mkdir -p "$IMAGES"
changed=0
for picture in "$work"/*.png; do
    name="$(basename "$picture")"
    # Same pixels: the old file stays, whatever bytes the encoder chose.
    if [ ! -f "$IMAGES/$name" ] || ! compare -metric AE "$picture" "$IMAGES/$name" null: 2>/dev/null; then
        cp "$picture" "$IMAGES/$name"
        echo "  renewed ${IMAGES#"$ROOT/"}/$name"
        changed=$((changed + 1))
    fi
done
echo "update-golden: $changed of $(ls "$work"/*.png | wc -l) pictures renewed in ${IMAGES#"$ROOT/"}/"
