# Run by CPack after the zips are made (CPACK_POST_BUILD_SCRIPTS): SHA256SUMS
# beside them, one "<sha-256>  <file>" line per zip, as sha256sum -c reads it.
set(sums "")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(SHA256 "${package}" hash)
  get_filename_component(name "${package}" NAME)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
# The zips are still in CPack's staging folder here; they are copied
# unchanged to the output folder, where SHA256SUMS goes.
file(WRITE "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS" "${sums}")
message(STATUS "SHA256SUMS written in ${CPACK_PACKAGE_DIRECTORY}")
