#!/usr/bin/env python3
"""Writes the test kit's tests.txt (testkit/Manifest.h) from the build's CTest list.

    make-manifest.py CTEST-JSON BIN-DIR OUTPUT

CTEST-JSON is `ctest --show-only=json-v1` of the build, run on the Wine bench
(each test program lists its tests there). A test whose command is a program
of BIN-DIR run through scripts/wine-run goes into the kit with its arguments,
environment, time-out and desktop lock, as CTest runs it. Any other (a shell
or CMake script of the build machine, or a program run on a bench of its own
by tests/bench/on-bench.sh) is listed as skipped, with the reason.
"""
import json
import os
import sys


def properties(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def entry(test, bin_dir):
    props = properties(test)
    command = test.get("command") or []
    timeout = int(float(props.get("TIMEOUT", 1500)))
    desktop = "1" if "lm_desktop" in (props.get("RESOURCE_LOCK") or []) else "0"
    environment = ";".join(props.get("ENVIRONMENT") or [])
    program, arguments, skip = "-", [], ""
    if len(command) >= 2 and command[0].endswith("wine-run") and command[1].lower().endswith(".exe") \
            and os.path.realpath(command[1]).startswith(bin_dir + os.sep):
        program = os.path.relpath(os.path.realpath(command[1]), bin_dir).replace("/", "\\")
        arguments = command[2:]
    elif any(c.endswith("on-bench.sh") for c in command):
        bench = ", ".join(v for v in props.get("ENVIRONMENT") or [] if v.startswith("LM_BENCH_"))
        skip = f"runs on a Wine bench of its own ({bench}), set up on the build machine by tests/bench/on-bench.sh"
    else:
        tool = os.path.basename(command[0]) if command else "?"
        script = next((os.path.basename(c) for c in command[1:] if c.endswith((".sh", ".cmake", ".py"))), "")
        skip = f"runs on the build machine ({tool} {script})".replace(" )", ")")
    for field in [test["name"], environment, skip, program, *arguments]:
        if "\t" in field or "\n" in field:
            sys.exit(f"make-manifest: a tab or line break in {field!r}")
    return "\t".join([test["name"], str(timeout), desktop, environment, skip, program, *arguments])


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    listing = json.load(open(sys.argv[1], encoding="utf-8"))
    bin_dir = os.path.realpath(sys.argv[2])
    lines = [entry(t, bin_dir) for t in listing["tests"]]
    if not lines:
        sys.exit("make-manifest: the CTest list is empty (is the Wine bench up?)")
    with open(sys.argv[3], "w", encoding="utf-8", newline="\r\n") as out:
        out.write("# name\ttimeout\tdesktop\tenvironment\tskip\tprogram\targuments (testkit/Manifest.h)\n")
        out.write("\n".join(lines) + "\n")
    skipped = sum(1 for line in lines if line.split("\t")[4])
    print(f"make-manifest: {len(lines)} tests, {skipped} of them for the build machine only")


if __name__ == "__main__":
    main()
