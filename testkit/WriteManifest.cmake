# Writes the kit's tests.txt: CTest's list of the build's tests (each program
# lists its own on the Wine bench), made into the kit's form by make-manifest.py.
#   cmake -DBUILD_DIR= -DBIN_DIR= -DOUTPUT= -DCTEST= -DSCRIPT= -P WriteManifest.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${CTEST}" --show-only=json-v1 WORKING_DIRECTORY "${BUILD_DIR}"
                OUTPUT_FILE "${folder}/ctest.json" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest --show-only failed (${status}); is the Wine bench up?")
endif()
execute_process(COMMAND python3 "${SCRIPT}" "${folder}/ctest.json" "${BIN_DIR}" "${OUTPUT}"
                COMMAND_ERROR_IS_FATAL ANY)
