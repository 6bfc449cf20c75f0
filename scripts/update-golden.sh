#!/usr/bin/env bash
# Renews the pictures of the dialogs under docs/images/ after a deliberate
# change to a template, a string or the bench's fonts. It builds what it
# needs, shows every dialog once through lmdrive (demo/pictures.lmd) on the
# Wine bench, at 96 DPI and again at 144 DPI (a screen at 150 %) on a bench
# of its own, and replaces the pictures; the golden-image tests (tests/golden/,
# tests/langpack/) then compare against the new ones. Look at them before
# committing: git diff --stat docs/images shows which ones changed.
#
#   scripts/update-golden.sh             the Japanese pictures: docs/images/
#                                        and docs/images/144/
#   scripts/update-golden.sh --english   the English ones: docs/images/en/
#                                        and docs/images/en/144/, from
#                                        demo/pictures-en.lmd on the English
#                                        bench, with the English resource pack
#                                        beside the monitor (tests/langpack)
#   ... --contrast high                  the pictures on the bench with a
#                                        high-contrast colour scheme: hc/
#                                        within each folder (docs/images/hc/)
#   ... --dpi 96 | --dpi 144             one resolution only
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LM_BUILD_DIR:-$ROOT/build}"
IMAGES="$ROOT/docs/images"
SCRIPT="$ROOT/demo/pictures.lmd"
RESOLUTIONS=(96 144)
usage() { echo "usage: $0 [--english] [--contrast high] [--dpi 96|144]" >&2; exit 2; }
CONTRAST=
while [ $# -gt 0 ]; do
    case "$1" in
    --english)
        export LM_BENCH_LANGUAGE=en
        IMAGES="$ROOT/docs/images/en"
        SCRIPT="$ROOT/demo/pictures-en.lmd" ;;
    --dpi)
        case "${2:-}" in 96|144) RESOLUTIONS=("$2") ;; *) usage ;; esac
        shift ;;
    --contrast)
        [ "${2:-}" = high ] || usage
        export LM_BENCH_CONTRAST=high CONTRAST=/hc
        shift ;;
    *)  usage ;;
    esac
    shift
done

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
          -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
echo "update-golden: building the monitor and lmdrive" >&2
cmake --build "$BUILD" -j"$(nproc)" --target LabelMonitor LabelMonitorENU zemousup64 lmdrive lmbenchwarm >/dev/null
export LM_BIN_DIR="$BUILD/bin"

# render DPI: the pictures at one resolution, on its bench, in a subshell of
# its own. The bench is brought up here and taken down at the end only when it
# was not running already (someone else's bench stays as it is).
render() (
    export LM_BENCH_DPI="$1"
    local images="$IMAGES" started_bench="" work
    [ "$1" = 96 ] || images="$IMAGES/$1"
    images="$images$CONTRAST"
    "$ROOT/scripts/bench.sh" running || started_bench=1
    work="$(mktemp -d)"
    cleanup() {
        rm -rf "$work"
        if [ -n "$started_bench" ]; then "$ROOT/scripts/bench.sh" down; fi
    }
    trap cleanup EXIT
    "$ROOT/scripts/bench.sh" up

    # lmdrive writes the pictures into its current folder. Under Wine the
    # host's root is drive Z:.
    echo "update-golden: showing every dialog at $1 DPI" >&2
    (cd "$work" && "$ROOT/scripts/wine-run" "$BUILD/bin/lmdrive.exe" -q --json lmdrive.json \
         --script "Z:$SCRIPT")

    mkdir -p "$images"
    local changed=0 picture name
    for picture in "$work"/*.png; do
        name="$(basename "$picture")"
        # Same pixels: the old file stays, whatever bytes the encoder chose.
        if [ ! -f "$images/$name" ] || ! compare -metric AE "$picture" "$images/$name" null: 2>/dev/null; then
            cp "$picture" "$images/$name"
            echo "  renewed ${images#"$ROOT/"}/$name"
            changed=$((changed + 1))
        fi
    done
    echo "update-golden: $changed of $(ls "$work"/*.png | wc -l) pictures renewed in ${images#"$ROOT/"}/"
)

for dpi in "${RESOLUTIONS[@]}"; do render "$dpi"; done
