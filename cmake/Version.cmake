# One version for every binary: the top CMakeLists.txt's project() version.
# The lmversion target writes it, with the commit, into lmversion.h on every
# build (cmake/WriteVersion.cmake); res/VersionInfo.rc turns it into each
# binary's version resource, and lm_version_resource() ties a binary's .rc to
# the header.
set(LM_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
set(LM_VERSION_HEADER "${LM_GENERATED_DIR}/lmversion.h")
set(lm_write_version "${CMAKE_COMMAND}" -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${LM_VERSION_HEADER}
    -DLM_VERSION=${PROJECT_VERSION} -P "${PROJECT_SOURCE_DIR}/cmake/WriteVersion.cmake")
# Written once when configuring too, for tools that only configure (clang-tidy's
# compile database).
execute_process(COMMAND ${lm_write_version} COMMAND_ERROR_IS_FATAL ANY)
add_custom_target(lmversion COMMAND ${lm_write_version} BYPRODUCTS "${LM_VERSION_HEADER}" VERBATIM)
# For the resource compiler only (a compiler command line naming the build
# folder would end up in the symbols; cmake/Release.cmake).
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I ${LM_GENERATED_DIR}")

# The .rc of `target` (RC_FILE) includes res/VersionInfo.rc: rebuild it when
# the version or the block changes.
function(lm_version_resource target rc_file)
  add_dependencies(${target} lmversion)
  set_property(SOURCE "${rc_file}" APPEND PROPERTY OBJECT_DEPENDS
               "${LM_VERSION_HEADER}" "${PROJECT_SOURCE_DIR}/res/VersionInfo.rc")
endfunction()
