#!/usr/bin/env bash
# A set-up step of the bench that fails says why: scripts/bench.sh up, with
# stand-ins for localedef (builds the locale) and wineboot (fails after 25
# lines of output), stops with status 1 and prints the step, its command, its
# exit status and the last 20 lines of its output, all of which its log in the
# state folder keeps. On the build host, no Wine.
set -uo pipefail
SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$work/bin"
cat > "$work/bin/localedef" <<'EOF'
#!/bin/sh
for last; do :; done
mkdir -p "$last" && : > "$last/LC_CTYPE"
EOF
cat > "$work/bin/wineboot" <<'EOF'
#!/bin/sh
for i in $(seq 25); do echo "wineboot line $i"; done
exit 7
EOF
chmod +x "$work/bin/localedef" "$work/bin/wineboot"
export PATH="$work/bin:$PATH" LM_WINEPREFIX="$work/prefix" LM_BENCH_STATE="$work/state"

err="$(bash "$SCRIPTS/bench.sh" up 2>&1 >/dev/null)"; status=$?
log="$work/state/steps/wineboot.log"
expected_head="bench: creating Wine prefix $work/prefix
bench: step wineboot failed after 0 s (exit status 7): wineboot --init
bench: the last lines of its output ($log):"
[ "$status" -eq 1 ] || fail "status $status, expected 1"
[ "$(head -n 3 <<<"$err" | sed 's/after [0-9]* s/after 0 s/')" = "$expected_head" ] \
    || fail "the report begins '$(head -n 3 <<<"$err")'"
[ "$(tail -n +4 <<<"$err")" = "$(for i in $(seq 6 25); do echo "  | wineboot line $i"; done)" ] \
    || fail "the report's lines are '$(tail -n +4 <<<"$err")'"
[ "$(wc -l < "$log")" -eq 26 ] && [ "$(head -n 1 "$log")" = '$ wineboot --init' ] \
    || fail "the log holds '$(cat "$log")'"
[ -f "$work/state/steps/localedef.log" ] || fail "the locale step kept no log"

[ "$failures" -eq 0 ] && echo "the failed step reported itself"
exit $((failures > 0))
