#!/usr/bin/env bash
# A minidump of the running monitor resolves to function names with its PDB:
#   check-minidump.sh HELPER FOLDER
# HELPER (release_minidump_helper.exe) writes the dump on the Wine bench;
# FOLDER holds LabelMonitor.exe and LabelMonitor.pdb as shipped. The main
# thread waits for messages in the application's start-up (the loop of its
# main window), called from the framework's entry, called from the runtime's.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
helper="$1" folder="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
LM_MINIDUMP_PATH="Z:$work/LabelMonitor.dmp" "$HERE/../../scripts/wine-run" "$helper" >"$work/helper.log" 2>&1 ||
    { cat "$work/helper.log"; exit 1; }
python3 "$HERE/resolve-minidump.py" "$work/LabelMonitor.dmp" "$folder" CLabelMonitorApp::InitInstance AfxWinMain WinMainCRTStartup
