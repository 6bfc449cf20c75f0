# Writes lmversion.h (res/version.h.in) for the commit being built; run by the
# lmversion target on every build, it rewrites the header only when its text
# changes, so a build of an unchanged commit recompiles nothing.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DLM_VERSION=x.y.z -P WriteVersion.cmake
# How it works:
#   1. The commit: git rev-parse in SOURCE_DIR; without git or a checkout (a
#      tree made by git archive), the commit and tags git archive wrote into
#      cmake/commit.txt.
#   2. A commit tagged vX.Y.Z, the project's own number, is a release: the
#      product version is the number. Any other, or none known, adds the
#      commit: "x.y.z+g1a2b3c4" ("x.y.z+unknown" when no commit is known).
#   3. The file version stays numeric: x.y.z.0.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "." ";" parts "${LM_VERSION}")
list(GET parts 0 LM_VERSION_MAJOR)
list(GET parts 1 LM_VERSION_MINOR)
list(GET parts 2 LM_VERSION_PATCH)

set(commit "")
set(tags "")
find_program(git_program git)
if(git_program)
  execute_process(COMMAND "${git_program}" -C "${SOURCE_DIR}" rev-parse HEAD
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_result ERROR_QUIET)
  if(git_result EQUAL 0)
    execute_process(COMMAND "${git_program}" -C "${SOURCE_DIR}" tag --points-at HEAD
                    OUTPUT_VARIABLE tags OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REPLACE "\n" ";" tags "${tags}")
  else()
    set(commit "")
  endif()
endif()
if(commit STREQUAL "" AND EXISTS "${SOURCE_DIR}/cmake/commit.txt")
  file(STRINGS "${SOURCE_DIR}/cmake/commit.txt" archived)
  list(LENGTH archived count)
  if(count GREATER 0)
    list(GET archived 0 line)
    if(line MATCHES "^[0-9a-f]+$")
      set(commit "${line}")
      if(count GREATER 1)
        list(GET archived 1 refs)
        string(REGEX MATCHALL "tag: [^,]+" found "${refs}")
        foreach(tag IN LISTS found)
          string(REPLACE "tag: " "" tag "${tag}")
          list(APPEND tags "${tag}")
        endforeach()
      endif()
    endif()
  endif()
endif()

if("v${LM_VERSION}" IN_LIST tags)
  set(LM_VERSION_PRODUCT "${LM_VERSION}")
elseif(NOT commit STREQUAL "")
  string(SUBSTRING "${commit}" 0 7 short)
  set(LM_VERSION_PRODUCT "${LM_VERSION}+g${short}")
else()
  set(LM_VERSION_PRODUCT "${LM_VERSION}+unknown")
endif()
configure_file("${SOURCE_DIR}/res/version.h.in" "${OUTPUT}" @ONLY)
