# The same bytes from every build, and symbols a Windows debugger reads.
#
# Same bytes: two builds of one commit, in two folders at two times, give the
# same binaries. Their causes, fixed where they arise:
#   - paths: the source folder is mapped to a fixed name in __FILE__ and in
#     debug data (-ffile-prefix-map); the build folder appears in neither
#     (clang 14 still records the source folder in the command lines of
#     its CodeView data: scripts/release.sh builds from one fixed path);
#   - the PE time stamp: GNU ld writes none (--no-insert-timestamp); lld
#     writes a hash of the image in its place, and derives the symbols file's
#     identity from the same hash (/Brepro);
#   - archive members: ar writes no dates, owners or modes (D), so the static
#     libraries of a commit are the same too.
#
# Symbols (the clang toolchain, whose linker is lld): every object carries
# CodeView debug data; lm_symbols() makes lld write a PDB beside a binary,
# matched to it by the CodeView record in the binary's debug directory (which
# names the PDB without a folder), then takes the DWARF the static runtime
# brings out of the binary, so it ships without debug sections.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=/src/LabelMonitor)
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "<CMAKE_RANLIB> -D <TARGET>")
endforeach()

# A resource-only library (no code, no imports, loaded as data) has nothing
# for a PDB; it links with GNU ld, whose "no entry point" lld cannot write.
set(lm_resource_only "$<BOOL:$<TARGET_PROPERTY:LM_RESOURCE_ONLY>>")
if(LM_LINKER STREQUAL "lld")
  find_program(LM_LLVM_OBJCOPY llvm-objcopy REQUIRED)
  # clang's CodeView data records each compiler command line (clang 14 has
  # no switch against it), so no argument may name the build folder: the
  # compilation folder is given (not the current one), and the generated
  # header is for the resource compiler only (cmake/Version.cmake).
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-g;-gcodeview;-ffile-compilation-dir=/build/LabelMonitor>")
  add_link_options("$<IF:${lm_resource_only},-fuse-ld=ld;-Wl$<COMMA>--no-insert-timestamp,-fuse-ld=lld;-Wl$<COMMA>-Xlink=-Brepro>")
else()
  add_link_options(-Wl,--no-insert-timestamp)
endif()

function(lm_resource_only_library target)
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C PREFIX "" LM_RESOURCE_ONLY ON)
  target_link_options(${target} PRIVATE -nostdlib -Wl,-e,0 -s)
endfunction()

# <name>.pdb beside the binary of `target`, which lands in LM_BIN_DIR (lld
# only; with GNU ld nothing).
function(lm_symbols target)
  if(NOT LM_LINKER STREQUAL "lld")
    return()
  endif()
  # The PDB's path relative to the folder the link runs in (the target's
  # build folder): lld records it in the PDB.
  file(RELATIVE_PATH bin "${CMAKE_CURRENT_BINARY_DIR}" "${LM_BIN_DIR}")
  target_link_options(${target} PRIVATE
    "-Wl,--pdb=${bin}/$<TARGET_FILE_BASE_NAME:${target}>.pdb"
    "-Wl,-Xlink=-pdbaltpath:%_PDB%" "-Wl,-Xlink=-pdbsourcepath:/build/LabelMonitor")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${LM_LLVM_OBJCOPY}" --strip-debug "$<TARGET_FILE:${target}>" VERBATIM)
endfunction()
