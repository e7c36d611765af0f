# Run by CPack after it packed (CPACK_POST_BUILD_SCRIPTS, before the packages
# leave its staging directory): the same member modes in every .deb whatever
# the umask (cmake/deb-member-modes.py). VORN_PYTHON comes from the CPack
# project file (cmake/reproducible.cmake).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$" AND NOT VORN_PYTHON)
    message(FATAL_ERROR "${package} needs python3 for its member modes; configure again with python3 installed")
  endif()
  if(package MATCHES "\\.deb$")
    execute_process(COMMAND "${VORN_PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/deb-member-modes.py" "${package}"
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "could not set the member modes of ${package}")
    endif()
  endif()
endforeach()
