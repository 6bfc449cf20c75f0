#!/usr/bin/env bash
# Makes the release into dist/: LabelMonitor-<version>-win64.zip (the product),
# ...-win64-symbols.zip (the PDBs), ...-win64-testkit.zip (the test kit) and
# SHA256SUMS over the three, with CMake's install rules and CPack
# (cmake/Package.cmake), then proves them. Installs what is missing first, as
# the other scripts do. Steps, each printed with what it found:
#   1. build: the clang toolchain (lld writes the PDBs) into
#      ${LM_RELEASE_BUILD_DIR:-build-release}, from the checkout seen at one
#      fixed path (below);
#   2. same bytes: a second build, later, of a copy of the checkout at another
#      path into another folder (${LM_RELEASE_CHECK_DIR:-build-release-check}),
#      with the compiler driver's search-path variables set (below); the
#      SHA-256 of every binary and PDB of the two must agree, else the step
#      names the files that differ. Both lists are kept in the first build's
#      folder;
#   3. package: the Wine bench up, the kit's test list written (the programs
#      list their tests there), cpack into dist/;
#   4. the kit: unzipped into a fresh folder, its run-tests.cmd run through
#      Wine's cmd, the whole suite (LM_RELEASE_KIT="WORD ..." runs only the
#      tests whose program or name holds a word, as run-tests.cmd WORD does);
#   5. symbols: the product and symbols zips unzipped together; a minidump of
#      the running monitor, written by the kit's helper, resolved to function
#      names with LLVM's tools (tests/release/check-minidump.sh).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LM_RELEASE_BUILD_DIR:-$ROOT/build-release}"
CHECK="${LM_RELEASE_CHECK_DIR:-$ROOT/build-release-check}"
DIST="$ROOT/dist"
"$ROOT/scripts/setup.sh"
export LM_FORCE_XVFB=1
start=$SECONDS
say() { echo "release: $* ($((SECONDS - start)) s)"; }

# clang 14 records each compiler command line in the CodeView data, and with
# it the source folder (in -I and the source file's name); no switch of its
# own leaves that out. So every release builds its sources as seen at one
# fixed path, a link to the checkout it builds, whatever folder that checkout
# is in: two checkouts of one commit give the same bytes. One release at a time
# on a machine holds the link (the lock), until its package is made.
SOURCE=/tmp/labelmonitor-release-src
exec 9>"/tmp/labelmonitor-release.lock"
flock 9
# Nor does the builder's environment reach the bytes: clang's driver adds the
# folders of these variables to its search paths (a CUDA install sets
# LIBRARY_PATH, say), and lld writes its whole command line, each -libpath
# with it, into the PDB. With one of them set, a release had other bytes than
# a brand-new machine's, and could link a library from a folder of the machine
# that built it. Each build runs without them; step 2's second build is given
# them all, pointing at an empty folder, to show that they do not count.
DRIVER_VARIABLES=(LIBRARY_PATH CPATH C_INCLUDE_PATH CPLUS_INCLUDE_PATH OBJC_INCLUDE_PATH COMPILER_PATH GCC_EXEC_PREFIX)

# build FOLDER CHECKOUT: the release build of CHECKOUT, seen at $SOURCE (in a
# subshell, which drops the variables above).
build() (
    dir="$1"
    unset "${DRIVER_VARIABLES[@]}"
    ln -sfn "$2" "$SOURCE"
    cmake -S "$SOURCE" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$SOURCE/cmake/clang-mingw-w64-x86_64.cmake" \
          -DCMAKE_BUILD_TYPE=Release >"$dir.configure.log" 2>&1 || { tail -n 30 "$dir.configure.log"; exit 1; }
    cmake --build "$dir" -j"$(nproc)" >"$dir/build.log" 2>&1 || { tail -n 30 "$dir/build.log"; exit 1; }
)
# "<sha-256>  <path under bin/>" for every binary and PDB of a build.
hashes() { (cd "$1/bin" && find . -type f \( -name '*.exe' -o -name '*.dll' -o -name '*.pdb' \) | sort |
            sed 's|^\./||' | xargs sha256sum); }

# Built from nothing: an earlier build's objects and links would stay as they
# were whatever changed outside the sources (the environment above, say).
rm -rf "$BUILD"
mkdir -p "$BUILD"
build "$BUILD" "$ROOT"
say "1. built $(find "$BUILD/bin" -name '*.exe' | wc -l) programs and $(find "$BUILD/bin" -name '*.dll' | wc -l) DLLs in $BUILD"

# The copy: the checkout's files without git's folder, the build folders and
# what the release writes, in a folder of another name and depth.
copy="$(mktemp -d /tmp/labelmonitor-release-copy.XXXXXX)/another/checkout"
mkdir -p "$copy"
(cd "$ROOT" && tar --exclude=./.git --exclude='./build*' --exclude=./dist --exclude=./out --exclude='./.wine64*' -cf - .) |
    (cd "$copy" && tar -xf -) || { echo "release: could not copy the checkout to $copy"; exit 1; }
# The copy has no git: in a git checkout its commit and tags go where git
# archive puts them (a tree that git archive made has them there already).
if git -C "$ROOT" rev-parse HEAD >/dev/null 2>&1; then
    git -C "$ROOT" log -1 --format='%H%n%D' >"$copy/cmake/commit.txt"
fi
rm -rf "$CHECK"
mkdir -p "$CHECK"
decoy="${copy%/another/checkout}/decoy"
mkdir -p "$decoy"
(for name in "${DRIVER_VARIABLES[@]}"; do export "$name=$decoy/"; done
 build "$CHECK" "$copy")
ln -sfn "$ROOT" "$SOURCE"  # back to this checkout for the package
hashes "$BUILD" >"$BUILD/sha256-first.txt"
hashes "$CHECK" >"$BUILD/sha256-second.txt"
if ! differ="$(diff "$BUILD/sha256-first.txt" "$BUILD/sha256-second.txt")"; then
    echo "release: the two builds differ in:"
    printf '%s\n' "$differ" | sed -n 's/^[<>] [0-9a-f]*  //p' | sort -u | sed 's/^/release:   /'
    exit 1
fi
say "2. same bytes: $(wc -l <"$BUILD/sha256-first.txt") files identical in $BUILD and in $CHECK, built from a copy of the checkout at $copy (lists: $BUILD/sha256-first.txt, sha256-second.txt)"
rm -rf "$CHECK" "$CHECK.configure.log" "${copy%/another/checkout}"

export LM_BIN_DIR="$BUILD/bin"
cleanup() { "$ROOT/scripts/bench.sh" down; }
trap cleanup EXIT
"$ROOT/scripts/bench.sh" up
cmake --build "$BUILD" --target lmkit_manifest
rm -rf "$DIST"
(cd "$BUILD" && cpack --config CPackConfig.cmake -B "$DIST" >"$BUILD/cpack.log" 2>&1) || { tail -n 30 "$BUILD/cpack.log"; exit 1; }
rm -rf "$DIST/_CPack_Packages"
flock -u 9
(cd "$DIST" && sha256sum -c --quiet SHA256SUMS)
say "3. packaged into $DIST:"
(cd "$DIST" && stat -c 'release:   %n  %s bytes' -- *)

kit_zip="$(ls "$DIST"/*-testkit.zip)"
product_zip="$(ls "$DIST"/*-win64.zip)"
symbols_zip="$(ls "$DIST"/*-symbols.zip)"
fresh="$(mktemp -d /tmp/labelmonitor-kit.XXXXXX)"
(cd "$fresh" && cmake -E tar xf "$kit_zip")
kit="$(find "$fresh" -maxdepth 2 -name run-tests.cmd -printf '%h\n')"
read -r -a words <<<"${LM_RELEASE_KIT:-}"
if "$ROOT/scripts/wine-run" cmd /c "Z:$(printf '%s' "$kit" | tr / '\\')\\run-tests.cmd" "${words[@]}" \
        >"$BUILD/testkit-run.log" 2>&1; then
    say "4. the kit in $kit passed through its run-tests.cmd: $(grep -E '^[0-9]+ passed, [0-9]+ failed' "$BUILD/testkit-run.log" | tr -d '\r') ($(grep -E '^[0-9]+ skipped' "$BUILD/testkit-run.log" | tr -d '\r'); log $BUILD/testkit-run.log)"
else
    grep -E '^(FAIL|      \|)' "$BUILD/testkit-run.log" | head -n 80 || true
    tail -n 3 "$BUILD/testkit-run.log"
    echo "release: the kit in $kit FAILED (log: $BUILD/testkit-run.log)"
    exit 1
fi
cp "$kit/testkit-report.xml" "$BUILD/"

symbols="$(mktemp -d /tmp/labelmonitor-symbols.XXXXXX)"
(cd "$symbols" && cmake -E tar xf "$product_zip" && cmake -E tar xf "$symbols_zip")
bash "$ROOT/tests/release/check-minidump.sh" "$kit/bin/release_minidump_helper.exe" "$symbols" >"$BUILD/minidump.log" 2>&1 ||
    { cat "$BUILD/minidump.log"; echo "release: the minidump did not resolve"; exit 1; }
sed 's/^/release:   /' "$BUILD/minidump.log"
say "5. a minidump of the monitor resolved with the symbols zip"
rm -rf "$fresh" "$symbols"
say "done: $DIST"
