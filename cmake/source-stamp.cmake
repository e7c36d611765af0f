# Build-time step (cmake -P, with VORN_SOURCE_DIR and VORN_OUTPUT): writes the
# header naming the commit the sources are (cmake/source-date.cmake), only
# when its text changes.
include(${CMAKE_CURRENT_LIST_DIR}/source-date.cmake)
vorn_source_date("${VORN_SOURCE_DIR}" epoch commit)
if(NOT commit)
  set(commit unknown)
endif()
set(text "// Generated at build time by cmake/source-stamp.cmake.
#pragma once
#define VORN_SOURCE_COMMIT \"${commit}\"
")
if(EXISTS "${VORN_OUTPUT}")
  file(READ "${VORN_OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${VORN_OUTPUT}" "${text}")
endif()
