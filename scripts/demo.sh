#!/usr/bin/env bash
# The demo print job. On a fresh Debian 12 machine (as root) it installs what
# is missing, builds everything, prepares the Wine bench and runs a whole
# label job through lmdrive against the real monitor and the stand-in viewer:
# the checks, tape feed, printing with its count and Cancel, the reprint
# question, embossing, the viewer and a message box. The script demo/job.lmd
# answers the dialogs itself, as a user would, and saves a picture of each.
#
#   scripts/demo.sh [OUTPUT FOLDER]            default: out/demo
#   scripts/demo.sh --english [OUTPUT FOLDER]  default: out/demo-en
#
# --english runs the job (demo/job-en.lmd, English captions and texts) on an
# English desktop: the English Wine bench (user-interface language 0x0409,
# scripts/bench-env.sh), where the monitor finds the English resource pack
# LabelMonitorENU.dll that the build puts beside it, and shows every dialog
# in English.
#
# With $DISPLAY set the dialogs show there, to watch; otherwise on a private
# Xvfb. The exit status is the monitor's exit code, or lmdrive's status when
# the job itself failed. LM_BUILD_DIR chooses the build folder (default build).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LM_BUILD_DIR:-$ROOT/build}"
JOB="$ROOT/demo/job.lmd"
OUT_DEFAULT="$ROOT/out/demo"
if [ "${1:-}" = "--english" ]; then
    shift
    export LM_BENCH_LANGUAGE=en
    JOB="$ROOT/demo/job-en.lmd"
    OUT_DEFAULT="$ROOT/out/demo-en"
fi
case "${1:-}" in -*) echo "usage: $0 [--english] [OUTPUT FOLDER]" >&2; exit 2 ;; esac
OUT="${1:-$OUT_DEFAULT}"

if [ -t 1 ]; then bold=$'\033[1m' plain=$'\033[0m'; else bold="" plain=""; fi
heading() { printf '\n%s== %s%s\n' "$bold" "$*" "$plain"; }
note() { printf '   %s\n' "$*"; }
started=$SECONDS

mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
rm -f "$OUT"/*.png "$OUT/requests.jsonl"

heading "1/4 Installing what is missing"
"$ROOT/scripts/setup.sh"
note "the Debian packages are in place"

heading "2/4 Building"
note "log: $OUT/build.log"
if ! "$ROOT/scripts/build.sh" >"$OUT/build.log" 2>&1; then
    tail -n 30 "$OUT/build.log" >&2
    echo "demo: the build failed; the whole log is in $OUT/build.log" >&2
    exit 1
fi
note "built into $BUILD/bin"

heading "3/4 Preparing the Wine bench"
# The bench is taken down at the end only when this run brought it up: a
# bench that was already running (someone's tests) stays as it is.
export LM_BIN_DIR="$BUILD/bin"
own_bench=""
"$ROOT/scripts/bench.sh" running || own_bench=1
cleanup() { if [ -n "$own_bench" ]; then "$ROOT/scripts/bench.sh" down; fi; }
trap cleanup EXIT
"$ROOT/scripts/bench.sh" up
if [ "${LM_BENCH_LANGUAGE:-ja}" = en ]; then
    note "an English desktop (locale en_US.UTF-8): the monitor takes LabelMonitorENU.dll beside it"
fi
display="$("$ROOT/scripts/bench.sh" env | sed -n 's/^DISPLAY=//p')"
if [ -n "${DISPLAY:-}" ] && [ -z "${LM_FORCE_XVFB:-}" ]; then
    note "the dialogs show on display $display: watch them there"
else
    note "no display set: the dialogs show on a private Xvfb ($display)"
fi

heading "4/4 The print job (${JOB#"$ROOT/"})"
note "a progress line per step, then each request's answer and what the user did"
echo
# The stand-in viewer reports a status once it has announced its window. The
# script writes its pictures into its current folder; under Wine the host's
# root is drive Z:.
status=0
(cd "$OUT" && STANDIN_StatusAfterAnnounce=1 "$ROOT/scripts/wine-run" "$BUILD/bin/lmdrive.exe" \
     --json requests.jsonl --script "Z:$JOB") || status=$?

monitor_exit="$(sed -n 's/.*"event":"monitor-exit","exitCode":\([0-9]*\).*/\1/p' "$OUT/requests.jsonl" | tail -n 1)"
heading "Done in $((SECONDS - started)) s"
note "pictures of the dialogs:"
for picture in "$OUT"/*.png; do
    [ -e "$picture" ] && note "  $picture"
done
note "every request and answer as JSON lines: $OUT/requests.jsonl"
if [ -n "$monitor_exit" ]; then
    note "the monitor exited with code $monitor_exit"
else
    note "the monitor did not end by itself; lmdrive ended it"
fi
if [ "$status" -ne 0 ]; then
    echo "demo: the job failed (lmdrive exit status $status; lmdrive --help explains it)" >&2
    if [ -z "$monitor_exit" ] || [ "$monitor_exit" -eq 0 ]; then exit "$status"; fi
fi
exit "${monitor_exit:-1}"
