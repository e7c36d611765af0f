# Install-time step: the files of share/doc/vornminer that are made from
# others, and the compressed manual page. Run through install(CODE) with
# VORN_SOURCE_DIR, VORN_BINARY_DIR, VORN_DOC, VORN_MAN1 (both relative to
# the prefix), VORN_WRAPPER_DIR and VORN_BIN_DIR set.
#
# - vornminer.service, vornminer-user.service: the example units with the
#   program paths of this prefix instead of /usr;
# - copyright: the machine-readable Debian copyright file, made from LICENSE;
# - changelog.gz: the Debian changelog of this version;
# - man1/vornminer.1.gz.
# gzip -n keeps the files the same from one build to the next (no name, no
# time stamp).

set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(doc "${prefix}/${VORN_DOC}")

function(vorn_write path text)
  message(STATUS "Installing: ${path}")
  get_filename_component(dir "${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(WRITE "${path}" "${text}")
  file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${path}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

function(vorn_gzip source path)
  message(STATUS "Installing: ${path}")
  get_filename_component(dir "${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  execute_process(COMMAND gzip -9 -n -c "${source}" OUTPUT_FILE "${path}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${source} failed")
  endif()
  file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${path}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# The installed prefix, as the programs will see it (without DESTDIR).
foreach(unit vornminer.service vornminer-user.service)
  file(READ "${VORN_SOURCE_DIR}/contrib/${unit}" text)
  string(REPLACE "/usr/${VORN_WRAPPER_DIR}/" "${CMAKE_INSTALL_PREFIX}/${VORN_WRAPPER_DIR}/" text "${text}")
  string(REPLACE " /usr/${VORN_BIN_DIR}/vornminer" " ${CMAKE_INSTALL_PREFIX}/${VORN_BIN_DIR}/vornminer" text "${text}")
  vorn_write("${doc}/${unit}" "${text}")
endforeach()

# LICENSE is the MIT licence with its copyright line; DEP-5 calls it Expat
# and wants its text indented, with " ." for an empty line.
file(STRINGS "${VORN_SOURCE_DIR}/LICENSE" license)
set(holder "")
set(body "")
foreach(line IN LISTS license)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(holder "${CMAKE_MATCH_1}")
  elseif(holder AND (body OR NOT line STREQUAL ""))
    if(line STREQUAL "")
      string(APPEND body " .\n")
    else()
      string(APPEND body " ${line}\n")
    endif()
  endif()
endforeach()
if(NOT holder)
  message(FATAL_ERROR "no Copyright (c) line in LICENSE")
endif()
vorn_write("${doc}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: VornMiner

Files: *
Copyright: ${holder}
License: Expat

License: Expat
${body}")

vorn_gzip("${VORN_BINARY_DIR}/debian-changelog" "${doc}/changelog.gz")
vorn_gzip("${VORN_SOURCE_DIR}/doc/vornminer.1" "${prefix}/${VORN_MAN1}/vornminer.1.gz")
