#!/usr/bin/env bash
# The format check: every C++ source and header under version control must be
# laid out as .clang-format says. Prints what it checked and each file that
# differs; exits 1 when one does. With --fix, rewrites those files instead.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
FORMAT="${CLANG_FORMAT:-clang-format}"
command -v "$FORMAT" >/dev/null || { echo "format: $FORMAT not found (scripts/setup.sh installs it)" >&2; exit 2; }
# The files under version control; in a copy without git (an exported tree),
# every C++ file outside the build folders.
if git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
    mapfile -t files < <(find . \( -path './build*' -o -path './out' -o -path './.git' \) -prune -o \
                              -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
fi
if [ "${1:-}" = "--fix" ]; then
    "$FORMAT" -i "${files[@]}"
    echo "format: rewrote ${#files[@]} files as .clang-format says ($("$FORMAT" --version))"
    exit 0
fi
# One run over every file; each misplaced line is reported as
# "<file>:<line>:<col>: error: code should be clang-formatted".
mapfile -t differ < <("$FORMAT" --dry-run -Werror "${files[@]}" 2>&1 \
                      | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
echo "format: checked ${#files[@]} C++ files with $("$FORMAT" --version)"
if [ ${#differ[@]} -gt 0 ]; then
    printf 'format: not laid out as .clang-format says: %s\n' "${differ[@]}"
    echo "format: ${#differ[@]} files differ; scripts/format.sh --fix rewrites them"
    exit 1
fi
echo "format: no findings"
