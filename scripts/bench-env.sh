# The environment every program on the Wine bench runs with; sourced by
# bench.sh and wine-run, so the prefix is prepared under the same settings the
# programs later run under.
#
# The bench is a Japanese desktop: a ja_JP.UTF-8 locale, built once into the
# prefix's own folder (no system-wide locale needed), makes Wine report a
# Japanese user-interface language (0x0411) and ANSI code page 932, so
# system-drawn parts such as the message box's buttons read in Japanese, as on
# the machines the monitor runs on. Wine rewrites the dialog-font substitutes
# whenever the code page changes, so the prefix's registry settings are applied
# under this same locale (bench.sh) and every program runs under it.
#
# LM_BENCH_LANGUAGE=en makes it an English desktop instead (user-interface
# language 0x0409), on which the monitor picks up its English resource pack.
# Switching one prefix between two locales would make Wine rewrite the font
# substitutes each time, so the English desktop is a bench of its own: its
# prefix and state are those of the Japanese bench with "-en" appended, and it
# has a display and a wineserver of its own.
#
# LM_BENCH_DPI (default 96) is the display's resolution in dots per inch: 144
# is a screen at 150 %. Wine reads it when its server starts, so each
# resolution other than 96 is a bench of its own as well, "-144" appended
# (after "-en" on the English desktop: "-en-144").
#
# LM_BENCH_CONTRAST=high gives the desktop a high-contrast colour scheme
# (bench.sh: the system colours Wine reads when its server starts, and the
# high-contrast flag), again a bench of its own, "-hc" appended last
# ("-en-144-hc" with both others).
LM_WINEPREFIX="${LM_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/labelmonitor/wine64}"
LM_BENCH_STATE="${LM_BENCH_STATE:-${XDG_RUNTIME_DIR:-/tmp}/labelmonitor-bench-$(id -u)}"
LM_BENCH_SUFFIX=""
case "${LM_BENCH_LANGUAGE:-ja}" in
ja) LM_LOCALE="${LM_LOCALE:-ja_JP.UTF-8}" ;;
en) LM_LOCALE="en_US.UTF-8" LM_BENCH_SUFFIX="-en" ;;
*)  echo "bench: LM_BENCH_LANGUAGE is ja or en, not $LM_BENCH_LANGUAGE" >&2; exit 2 ;;
esac
LM_BENCH_DPI="${LM_BENCH_DPI:-96}"
case "$LM_BENCH_DPI" in
96) ;;
9[7-9]|[1-4][0-9][0-9]) LM_BENCH_SUFFIX="$LM_BENCH_SUFFIX-$LM_BENCH_DPI" ;;
*)  echo "bench: LM_BENCH_DPI is a resolution from 96 to 499 dots per inch, not $LM_BENCH_DPI" >&2; exit 2 ;;
esac
case "${LM_BENCH_CONTRAST:-normal}" in
normal) LM_BENCH_CONTRAST=normal ;;
high)   LM_BENCH_SUFFIX="$LM_BENCH_SUFFIX-hc" ;;
*)  echo "bench: LM_BENCH_CONTRAST is normal or high, not $LM_BENCH_CONTRAST" >&2; exit 2 ;;
esac
LM_WINEPREFIX="${LM_WINEPREFIX%"$LM_BENCH_SUFFIX"}$LM_BENCH_SUFFIX"
LM_BENCH_STATE="${LM_BENCH_STATE%"$LM_BENCH_SUFFIX"}$LM_BENCH_SUFFIX"
LM_LOCPATH="$LM_WINEPREFIX/locale"
export WINEPREFIX="$LM_WINEPREFIX" WINEARCH=win64 WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The test programs read the resolution and the colours they are drawn at
# (tests/golden, tests/access).
export LM_BENCH_DPI LM_BENCH_CONTRAST
# Given to the Wine programs only (the scripts' own shell keeps the caller's
# locale, which may not exist yet while the bench builds it).
LM_WINE_ENV=(LOCPATH="$LM_LOCPATH" LANG="$LM_LOCALE" LC_ALL="$LM_LOCALE")
# How every Wine program of the bench starts: with that environment, and with
# the kernel's address-space randomization off. Debian's Wine has no
# preloader: its loader sits at 0x7d000000, and the kernel puts the loader's
# heap anywhere in the 1 GB above it. About one start in several thousand
# then finds its heap across the page Wine needs at 0x7ffe0000 (the shared
# user data) and dies before main, with "failed to map the shared user data:
# c0000018" (silent under WINEDEBUG=-all); a program that starts another, as
# the monitor starts the viewer, sees CreateProcess fail instead. Without
# randomization the heap starts right after the loader, far below that page.
# Programs that Wine programs start keep the setting. Where the kernel does
# not let it be set, programs start as before.
if setarch "$(uname -m)" -R true 2>/dev/null; then
    LM_WINE_RUN=(setarch "$(uname -m)" -R env "${LM_WINE_ENV[@]}")
else
    LM_WINE_RUN=(env "${LM_WINE_ENV[@]}")
fi
