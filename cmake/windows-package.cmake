# Build-time step (cmake -P) of the Windows package: the zip of the stripped
# executable, README.txt and LICENSE.txt in one folder, and its line in
# SHA256SUMS beside it. Run with VORN_SOURCE_DIR, VORN_EXE, VORN_TEXTS (the
# text files), VORN_NAME (the package's name, also its folder's), VORN_OUTPUT
# (the directory it goes to), VORN_STRIP and VORN_PYTHON.
#
# The zip is the same bytes for the same sources: the executable's header
# dated with the source's date, the entries sorted, each with that date (cmake/source-date.cmake), the same modes (0755 for
# the executable, 0644 for the texts) and no owner (cmake/reproducible-zip.py).
include(${CMAKE_CURRENT_LIST_DIR}/source-date.cmake)
vorn_source_date("${VORN_SOURCE_DIR}" epoch commit)

set(stage "${VORN_OUTPUT}/package-stage/${VORN_NAME}")
file(REMOVE_RECURSE "${VORN_OUTPUT}/package-stage")
file(MAKE_DIRECTORY "${stage}")
# strip writes a new PE header, with the time it runs unless
# SOURCE_DATE_EPOCH says which.
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
execute_process(COMMAND "${VORN_STRIP}" -o "${stage}/vornminer.exe" "${VORN_EXE}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${VORN_STRIP} ${VORN_EXE} failed")
endif()
file(COPY ${VORN_TEXTS} DESTINATION "${stage}")

set(zip "${VORN_OUTPUT}/${VORN_NAME}.zip")
execute_process(COMMAND "${VORN_PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/reproducible-zip.py"
  "${zip}" "${stage}" "${epoch}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the zip ${zip} was not made")
endif()
file(REMOVE_RECURSE "${VORN_OUTPUT}/package-stage")
set(VORN_PACKAGE_FILES "${zip}")
include(${CMAKE_CURRENT_LIST_DIR}/sha256sums.cmake)
message(STATUS "${zip}")
