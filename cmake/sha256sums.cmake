# SHA256SUMS beside the packages: one "HASH  NAME" line per package, in the
# form `sha256sum -c` reads, sorted by name. Run by CPack after it packed
# (CPACK_PACKAGE_FILES, still in CPack's staging directory then; the file
# goes to CPACK_PACKAGE_DIRECTORY, where CPack puts the packages) and by
# cmake/windows-package.cmake with VORN_PACKAGE_FILES; the lines of packages
# made by another run into the same directory are kept.
if(NOT VORN_PACKAGE_FILES)
  set(VORN_PACKAGE_FILES ${CPACK_PACKAGE_FILES})
endif()
foreach(package IN LISTS VORN_PACKAGE_FILES)
  if(CPACK_PACKAGE_DIRECTORY)
    set(dir "${CPACK_PACKAGE_DIRECTORY}")
  else()
    get_filename_component(dir "${package}" DIRECTORY)
  endif()
  get_filename_component(name "${package}" NAME)
  set(sums "${dir}/SHA256SUMS")
  set(lines "")
  if(EXISTS "${sums}")
    file(STRINGS "${sums}" lines)
    string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" quoted "${name}")
    list(FILTER lines EXCLUDE REGEX "^[0-9a-f]+  ${quoted}$")
  endif()
  file(SHA256 "${package}" hash)
  list(APPEND lines "${hash}  ${name}")
  # Sorted by name, the part after the hash.
  list(TRANSFORM lines REPLACE "^([0-9a-f]+)  (.*)$" "\\2\t\\1")
  list(SORT lines)
  list(TRANSFORM lines REPLACE "^(.*)\t([0-9a-f]+)$" "\\2  \\1")
  list(JOIN lines "\n" text)
  file(WRITE "${sums}" "${text}\n")
endforeach()
