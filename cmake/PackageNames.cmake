# Read by CPack when it packs (CPACK_PROJECT_CONFIG_FILE): the zips are named
# after the product version of the build, as lmversion.h has it now.
file(STRINGS "${CPACK_LM_VERSION_HEADER}" line REGEX "^#define LM_VERSION_PRODUCT ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" version "${line}")
set(CPACK_PACKAGE_FILE_NAME "LabelMonitor-${version}-win64")
set(CPACK_ARCHIVE_PRODUCT_FILE_NAME "LabelMonitor-${version}-win64")
set(CPACK_ARCHIVE_SYMBOLS_FILE_NAME "LabelMonitor-${version}-win64-symbols")
set(CPACK_ARCHIVE_TESTKIT_FILE_NAME "LabelMonitor-${version}-win64-testkit")
