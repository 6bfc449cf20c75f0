#!/usr/bin/env bash
# The Wine bench: a private 64-bit Wine prefix set up as a Japanese desktop, a
# display and a persistent wineserver, so Windows programs built here run (and
# are tested) for real.
#
#   scripts/bench.sh up      check the files the bench relies on, create the
#                            prefix once, start Xvfb (when no display is given)
#                            and a persistent wineserver
#   scripts/bench.sh down    stop what "up" started, by pid
#   scripts/bench.sh env     print the environment lines for wine-run
#   scripts/bench.sh check   only check the files the bench relies on
#   scripts/bench.sh running exit status 0 when the bench is up (its
#                            wineserver runs), so a caller knows whether to
#                            take it down again
#
# State (pids, display) lives in $LM_BENCH_STATE; the prefix in $LM_WINEPREFIX.
# LM_BENCH_LANGUAGE=en gives an English desktop instead, LM_BENCH_DPI=144 a
# display at 150 %, LM_BENCH_CONTRAST=high a high-contrast colour scheme;
# each a bench of its own (scripts/bench-env.sh).
# LM_BENCH_ROOT (default /) is where the checked files are looked for.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$HERE/bench-env.sh"

# Wine's programs run under the bench's locale (bench-env.sh).
wine() { "${LM_WINE_RUN[@]}" wine "$@"; }
wineboot() { "${LM_WINE_RUN[@]}" wineboot "$@"; }
wineserver() { "${LM_WINE_RUN[@]}" wineserver "$@"; }

alive() { [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null; }
readpid() { cat "$LM_BENCH_STATE/$1.pid" 2>/dev/null || true; }

# Each set-up step keeps its output in $LM_BENCH_STATE/steps/NAME.log (the
# last run of that step). A step that fails stops the bench with its name,
# its command, its exit status and the last lines of that output.
STEPS="$LM_BENCH_STATE/steps"
steplog() { echo "$STEPS/$1.log"; }
step_started=$SECONDS
run_step() {
    local name="$1"; shift
    mkdir -p "$STEPS"
    printf '$ %s\n' "$*" > "$(steplog "$name")"
    step_started=$SECONDS
    "$@" </dev/null >>"$(steplog "$name")" 2>&1
}
step_failed() {
    local name="$1" status="$2" log; log="$(steplog "$1")"
    echo "bench: step $name failed after $((SECONDS - step_started)) s (exit status $status): $(head -n 1 "$log" | cut -c3-)" >&2
    echo "bench: the last lines of its output ($log):" >&2
    tail -n +2 "$log" | tail -n 20 | sed 's/^/  | /' >&2
    exit 1
}
step() {
    local status=0
    run_step "$@" || status=$?
    [ "$status" -eq 0 ] || step_failed "$1" "$status"
}
# A process the bench keeps running, in a session of its own, its output in
# its step's log; $! is its pid.
background() {
    local name="$1"; shift
    mkdir -p "$STEPS"
    printf '$ %s\n' "$*" > "$(steplog "$name")"
    step_started=$SECONDS
    setsid "$@" </dev/null >>"$(steplog "$name")" 2>&1 &
}

missing() {
    echo "bench: missing $1 (Debian package $2; scripts/setup.sh installs it)" >&2
    exit 1
}

check_files() {
    # Every file in bench-files.txt, then everything bench-registry.txt refers
    # to: a file named by path must be in the list (and so was checked), and a
    # font family it substitutes must be brought by a listed file. A gap shows
    # here as one line, not later as a wrong picture.
    local root="${LM_BENCH_ROOT:-}" path package family
    root="${root%/}"
    while read -r path package family; do
        case "$path" in ''|'#'*) continue ;; esac
        [ -e "$root$path" ] || missing "$path" "$package"
    done < "$HERE/bench-files.txt"
    local named
    while IFS= read -r named; do
        awk -v f="$named" '$1 == f { found = 1 } END { exit !found }' "$HERE/bench-files.txt" \
            || { echo "bench: bench-registry.txt names $named, which bench-files.txt does not list" >&2; exit 1; }
    done < <(sed -n 's/.*"Z:\(\\\\[^"]*\)".*/\1/p' "$HERE/bench-registry.txt" | sed 's/\\\\/\//g')
    while IFS= read -r named; do
        awk -v f="$named" '$1 !~ /^#/ && $3 == f { found = 1 } END { exit !found }' "$HERE/bench-files.txt" \
            || { echo "bench: bench-registry.txt substitutes the font $named, which no file in bench-files.txt brings" >&2; exit 1; }
    done < <(sed -n '/^\[.*FontSubstitutes\]/,/^\[/s/^"[^"]*"="\([^"]*\)"$/\1/p' "$HERE/bench-registry.txt" | sort -u)
}

make_locale() {
    # Built once into the prefix's folder, where LOCPATH (bench-env.sh) points.
    [ -f "$LM_LOCPATH/$LM_LOCALE/LC_CTYPE" ] && return 0
    mkdir -p "$LM_LOCPATH"
    local name="${LM_LOCALE%%.*}" charmap="${LM_LOCALE#*.}"
    # localedef exits 1 on mere warnings about the locale source; the file it
    # must leave behind decides.
    local status=0
    run_step localedef localedef -i "$name" -f "$charmap" "$LM_LOCPATH/$LM_LOCALE" || status=$?
    [ -f "$LM_LOCPATH/$LM_LOCALE/LC_CTYPE" ] || step_failed localedef "$status"
}

check_substitutes() {
    # Reads the font substitutes back; prints the first one the prefix does
    # not hold. Wine rewrites some of them whenever a program runs under
    # another code page than the last one, and dialogs are then drawn in
    # another font or with boxes instead of Japanese text.
    local exported="$WINEPREFIX/drive_c/labelmonitor-substitutes.reg" line
    step regedit-export wine regedit /E 'C:\labelmonitor-substitutes.reg' \
        'HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
    local actual; actual="$(iconv -f UTF-16 -t UTF-8 "$exported" | tr -d '\r')"
    rm -f "$exported"
    while IFS= read -r line; do
        grep -qxF "$line" <<<"$actual" || { echo "$line"; return 1; }
    done < <(sed -n '/^\[.*FontSubstitutes\]/,/^\[/{/^"/p}' "$HERE/bench-registry.txt")
}

# The display's resolution (LM_BENCH_DPI), where Wine reads it when its
# server starts: the user's and the machine's font resolution.
dpi_registry() {
    local key
    for key in 'HKEY_CURRENT_USER\Control Panel\Desktop' \
               'HKEY_LOCAL_MACHINE\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
        printf '\n[%s]\n"LogPixels"=dword:%08x\n' "$key" "$LM_BENCH_DPI"
    done
}

# The high-contrast scheme (LM_BENCH_CONTRAST=high): the system colours, which
# Wine reads from the user's Control Panel\Colors when its server starts, and
# the high-contrast flag (HCF_HIGHCONTRASTON | HCF_AVAILABLE ...) that Windows
# keeps under Accessibility, and no visual style: Windows draws high contrast
# without one, and Wine's own style would draw white buttons. Yellow text on
# black, a purple caption, green selection and disabled text; no white, grey
# or blue, so that a colour of a dialog's own (a grey face, a white field)
# cannot pass for a blend of two of these.
contrast_registry() {
    [ "$LM_BENCH_CONTRAST" = high ] || return 0
    printf '\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\n'
    local entry
    for entry in 'ActiveBorder=0 0 0' 'ActiveTitle=128 0 128' 'AppWorkspace=0 0 0' 'Background=0 0 0' \
                 'ButtonAlternateFace=0 0 0' 'ButtonDkShadow=255 255 0' 'ButtonFace=0 0 0' \
                 'ButtonHilight=255 255 0' 'ButtonLight=255 255 0' 'ButtonShadow=255 255 0' \
                 'ButtonText=255 255 0' 'GradientActiveTitle=128 0 128' 'GradientInactiveTitle=0 0 0' \
                 'GrayText=0 255 0' 'Hilight=0 255 0' 'HilightText=0 0 0' 'HotTrackingColor=0 255 0' \
                 'InactiveBorder=0 0 0' 'InactiveTitle=0 0 0' 'InactiveTitleText=0 255 0' 'InfoText=255 255 0' \
                 'InfoWindow=0 0 0' 'Menu=0 0 0' 'MenuBar=0 0 0' 'MenuHilight=0 255 0' 'MenuText=255 255 0' \
                 'Scrollbar=0 0 0' 'TitleText=255 255 0' 'Window=0 0 0' 'WindowFrame=255 255 0' \
                 'WindowText=255 255 0'; do
        printf '"%s"="%s"\n' "${entry%%=*}" "${entry#*=}"
    done
    printf '\n[HKEY_CURRENT_USER\\Control Panel\\Accessibility\\HighContrast]\n"Flags"="127"\n'
    printf '"High Contrast Scheme"="LabelMonitor bench high contrast"\n'
    printf '\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager]\n"ThemeActive"="0"\n'
}

apply_registry() {
    # Japanese dialog fonts -> IPA P Gothic; Wine's own Marlett registered for
    # the caption buttons (Debian's Wine does not find it by itself, and the
    # close box then shows a letter "r"); Wine draws its own captions and
    # frames (no window manager under Xvfb); a crashing exe ends at once with
    # a non-zero exit code instead of waiting at a crash dialog or being
    # reported as a success by the automatic debugger; the resolution; the
    # colour scheme.
    local reg="$WINEPREFIX/drive_c/labelmonitor.reg" lost
    { printf '\xff\xfe'; { cat "$HERE/bench-registry.txt"; dpi_registry; contrast_registry; } | sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16LE; } > "$reg"
    step regedit wine regedit /S 'C:\labelmonitor.reg'
    if ! lost="$(check_substitutes)"; then
        echo "bench: the prefix does not hold the font substitute $lost after applying bench-registry.txt" >&2
        exit 1
    fi
}

make_prefix() {
    # The registry settings are applied before the bench's server starts
    # (Wine reads the resolution then), and again whenever they, the locale
    # or the resolution change.
    local want; want="$({ cat "$HERE/bench-registry.txt"; contrast_registry; } | sha1sum | cut -c1-40) $LM_LOCALE $LM_BENCH_DPI"
    [ "$(cat "$WINEPREFIX/.labelmonitor-ready" 2>/dev/null)" = "$want" ] && return 0
    mkdir -p "$(dirname "$WINEPREFIX")"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "bench: creating Wine prefix $WINEPREFIX" >&2
        step wineboot wineboot --init
        step wineboot-wait wineserver -w
    fi
    apply_registry
    # On a fresh bench regedit's server lingers a few seconds; the persistent
    # one started next would find it running and give up, leaving none of our
    # own. (A persistent server already running never ends: no wait then.)
    alive "$(readpid wineserver)" || step regedit-wait wineserver -w
    echo "$want" > "$WINEPREFIX/.labelmonitor-ready"
}

keep_substitutes() {
    # A program run in this prefix under another locale since (see
    # check_substitutes) has made Wine rewrite font substitutes: read back
    # through the bench's own server, and applied again when one was lost.
    check_substitutes >/dev/null || apply_registry
}

start_display() {
    if [ -n "${DISPLAY:-}" ] && [ -z "${LM_FORCE_XVFB:-}" ]; then
        echo "$DISPLAY" > "$LM_BENCH_STATE/display"; return 0
    fi
    local pid; pid=$(readpid xvfb)
    if alive "$pid" && [ -s "$LM_BENCH_STATE/display" ]; then return 0; fi
    local fdfile="$LM_BENCH_STATE/xvfb.fd"; : > "$fdfile"
    background xvfb Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile"
    echo $! > "$LM_BENCH_STATE/xvfb.pid"
    for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.05; done
    [ -s "$fdfile" ] || step_failed xvfb "none: no display after 5 s"
    echo ":$(tr -dc 0-9 < "$fdfile")" > "$LM_BENCH_STATE/display"
}

start_server() {
    local pid; pid=$(readpid wineserver)
    alive "$pid" && return 0
    # Started here, detached from any caller's pipes: a wineserver that a test
    # started would inherit ctest's output pipe and slow every test down.
    background wineserver "${LM_WINE_RUN[@]}" wineserver --foreground --persistent
    echo $! > "$LM_BENCH_STATE/wineserver.pid"
    sleep 0.2
    # The first program of a new server session starts Wine's own services
    # (services.exe, explorer.exe, ...), which inherit that program's output.
    # Started here with no pipes, so a test program's output (read by ctest
    # to list its tests) ends when the program does.
    run_step services wine cmd.exe /c exit || true
}

start_desktop() {
    # Wine starts its desktop process (explorer.exe /desktop) on demand from
    # the first program that opens a window, and that process inherits the
    # program's standard error: when the program is a test, ctest waits for
    # the desktop process to end before it counts the test as done, and with
    # other tests keeping the desktop busy it does not end. Started here
    # instead, detached, on the bench's display, and kept for the bench's life.
    alive "$(readpid desktop)" && return 0
    background desktop "${LM_WINE_RUN[@]}" DISPLAY="$(cat "$LM_BENCH_STATE/display")" wine explorer.exe /desktop
    echo $! > "$LM_BENCH_STATE/desktop.pid"
    sleep 1
}

install_files() {
    # The stand-in viewer goes where the monitor looks for it: the system directory.
    local sys="$WINEPREFIX/drive_c/windows/system32"
    if [ -n "${LM_BIN_DIR:-}" ] && [ -f "$LM_BIN_DIR/ZemBmpViewer.exe" ]; then
        cp -f "$LM_BIN_DIR/ZemBmpViewer.exe" "$sys/ZemBmpViewer.exe"
    fi
}

warm_up() {
    # Wine keeps its list of fonts for as long as its server runs, and builds
    # it in the first program that draws text; fontconfig builds its own cache
    # once per machine (no package builds it beforehand here). The first
    # window of a server's life came up 1.5 s after its program started,
    # later ones in 0.2 to 0.3 s. That first drawing happens here, once per
    # server, in a dialog of the monitor's font (tests/bench/BenchWarm.cpp),
    # not inside a test's time bound. Without the build's programs (the first
    # "up" of scripts/test.sh runs before the build) it waits for the next "up".
    local program="${LM_BIN_DIR:-}/lmbenchwarm.exe" server
    [ -n "${LM_BIN_DIR:-}" ] && [ -f "$program" ] || return 0
    server="$(readpid wineserver)"
    [ "$(cat "$LM_BENCH_STATE/warm" 2>/dev/null)" = "$server" ] && return 0
    step warm timeout 120 "${LM_WINE_RUN[@]}" DISPLAY="$(cat "$LM_BENCH_STATE/display")" wine "$program"
    echo "$server" > "$LM_BENCH_STATE/warm"
}

case "${1:-}" in
up)
    check_files
    mkdir -p "$LM_BENCH_STATE"
    make_locale
    make_prefix
    start_display
    start_server
    keep_substitutes
    start_desktop
    install_files
    warm_up
    ;;
down)
    # Every Windows program of the prefix first (services, explorer, anything
    # a run left behind): they outlive a server that is merely killed.
    if alive "$(readpid wineserver)"; then wineserver -k </dev/null >/dev/null 2>&1 || true; fi
    for p in desktop wineserver xvfb; do
        pid=$(readpid $p)
        if alive "$pid"; then kill "$pid" 2>/dev/null || true; fi
        rm -f "$LM_BENCH_STATE/$p.pid"
    done
    rm -f "$LM_BENCH_STATE/display" "$LM_BENCH_STATE/warm"
    ;;
env)
    echo "WINEPREFIX=$WINEPREFIX"
    echo "DISPLAY=$(cat "$LM_BENCH_STATE/display" 2>/dev/null || echo "${DISPLAY:-}")"
    ;;
running)
    alive "$(readpid wineserver)"
    ;;
check)
    check_files
    echo "bench: every file the bench relies on is in place"
    ;;
*)  echo "usage: $0 up|down|env|check|running" >&2; exit 2 ;;
esac
