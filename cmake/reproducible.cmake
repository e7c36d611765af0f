# Builds anyone can check: the same source gives the same bytes, in any
# directory, at any time, on any machine with the same compilers and
# libraries (included by the top-level file before its subdirectories).
#   - No paths of the machine: the source and build directories are written
#     as "." and "build" wherever the compiler would record them (__FILE__,
#     debug information); the build directory's mapping comes last, so it
#     wins where the build directory is inside the source tree.
#   - No times: static libraries without member dates or owners (ar D);
#     Windows executables without a link time in their header; every date
#     inside a package is the source's (cmake/source-date.cmake), given to
#     CPack as SOURCE_DATE_EPOCH when it runs.
#   - No umask: a .deb's members have the modes dpkg-deb gives them.
#   - Beside every package, a SHA256SUMS file a user checks it against.

include(${CMAKE_CURRENT_LIST_DIR}/source-date.cmake)
vorn_source_date(${PROJECT_SOURCE_DIR} VORN_SOURCE_DATE_EPOCH VORN_SOURCE_COMMIT)
message(STATUS "Source date ${VORN_SOURCE_DATE_EPOCH}, commit ${VORN_SOURCE_COMMIT}")

add_compile_options(
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)

foreach(lang C CXX ASM)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "<CMAKE_RANLIB> -D <TARGET>")
endforeach()

if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()

# The commit, for the Windows version resource, written at every build (only
# when it changed, so nothing is rebuilt for nothing): a commit made after
# configuring is the one the executable names.
add_custom_target(vorn_source_stamp
  COMMAND ${CMAKE_COMMAND} -DVORN_SOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DVORN_OUTPUT=${PROJECT_BINARY_DIR}/generated/vorn_source.h
          -P ${CMAKE_CURRENT_LIST_DIR}/source-stamp.cmake
  BYPRODUCTS ${PROJECT_BINARY_DIR}/generated/vorn_source.h
  VERBATIM)

# CPack reads this when it runs: the source date then; after packing, the
# modes of a .deb's members, and SHA256SUMS.
# Python is needed when packing, not for building.
find_package(Python3 COMPONENTS Interpreter)
file(WRITE ${PROJECT_BINARY_DIR}/cpack-source-date.cmake "
include(\"${CMAKE_CURRENT_LIST_DIR}/source-date.cmake\")
vorn_source_date(\"${PROJECT_SOURCE_DIR}\" vorn_epoch vorn_commit)
set(ENV{SOURCE_DATE_EPOCH} \"\${vorn_epoch}\")
set(VORN_PYTHON \"${Python3_EXECUTABLE}\")
")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack-source-date.cmake)
set(CPACK_POST_BUILD_SCRIPTS
  ${CMAKE_CURRENT_LIST_DIR}/deb-member-modes.cmake
  ${CMAKE_CURRENT_LIST_DIR}/sha256sums.cmake)
