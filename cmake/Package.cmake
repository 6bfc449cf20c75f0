# The release's three zips, made by `cmake --install` and CPack (scripts/release.sh):
#   LabelMonitor-<version>-win64.zip          the product: the monitor, the English
#                                             pack, DEPLOY.txt
#   LabelMonitor-<version>-win64-symbols.zip  the PDB of every binary with code
#   LabelMonitor-<version>-win64-testkit.zip  the test kit (testkit/README.txt)
# and SHA256SUMS over them (cmake/Checksums.cmake). <version> is the product
# version of lmversion.h, read when CPack runs (cmake/PackageNames.cmake).
# The stand-in link and viewer are in the test kit only: the product zip
# takes the maker's link beside it unchanged.

# The product.
install(PROGRAMS "$<TARGET_FILE:LabelMonitor>" "$<TARGET_FILE:LabelMonitorENU>" DESTINATION . COMPONENT product)
install(FILES "${PROJECT_SOURCE_DIR}/docs/DEPLOY.txt" DESTINATION . COMPONENT product)

# The symbols: lld writes them (cmake/Release.cmake); the resource-only pack has none.
if(LM_LINKER STREQUAL "lld")
  foreach(target LabelMonitor zemousup64 ZemBmpViewer lmdrive)
    install(FILES "${LM_BIN_DIR}/$<TARGET_FILE_BASE_NAME:${target}>.pdb" DESTINATION . COMPONENT symbols)
  endforeach()
endif()

# The test kit: every program of the build's bin folder as the tests find it
# there (the stand-ins, lmdrive, the helpers, the link double's folder), the
# runner and its lists, the demo jobs.
if(LM_BUILD_TESTS)
  install(DIRECTORY "${LM_BIN_DIR}/" DESTINATION bin COMPONENT testkit
          FILES_MATCHING PATTERN "*.exe" PATTERN "*.dll")
  install(PROGRAMS "${PROJECT_SOURCE_DIR}/testkit/run-tests.cmd" DESTINATION . COMPONENT testkit)
  install(FILES "${PROJECT_SOURCE_DIR}/testkit/README.txt" "${LM_KIT_DIR}/NATIVE-ONLY.txt" "${LM_KIT_DIR}/tests.txt"
          DESTINATION . COMPONENT testkit)
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/demo/" DESTINATION demo COMPONENT testkit)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME LabelMonitor)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL product symbols testkit)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/PackageNames.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/Checksums.cmake")
set(CPACK_LM_VERSION_HEADER "${LM_VERSION_HEADER}")
include(CPack)
