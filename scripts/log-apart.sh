#!/usr/bin/env bash
# Runs one compile or link command (as CMake's compiler and linker launcher)
# with its output in a file of its own under DIR, so that the output of
# commands that run at once can never mix. The file's first line names what
# the command makes (its -o argument, from the build folder); the output
# follows. The output goes to the build's own stream too, for people.
# Usage: log-apart.sh DIR BUILD COMMAND...
set -uo pipefail
dir="$1" build="$2"
shift 2
made=unnamed prev=
for arg in "$@"; do
    [ "$prev" = -o ] && made="$arg"
    prev="$arg"
done
made="$(realpath -m --relative-to="$build" "$made")"
mkdir -p "$dir"
log="$(mktemp "$dir/XXXXXXXX.log")"
printf '%s\n' "$made" >"$log"
"$@" >>"$log" 2>&1
status=$?
tail -n +2 "$log"
exit "$status"
