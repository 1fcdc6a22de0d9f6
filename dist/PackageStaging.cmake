# Run by CPack on the staged files before it packs them: the install's record is for `make uninstall`, and the
# package has dpkg's own, so it and its folder are left out.
if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
  message(FATAL_ERROR "no staged files at '${CPACK_TEMPORARY_DIRECTORY}'")
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file ${staged})
  if(file MATCHES "/share/quorax/install-record$")
    get_filename_component(folder "${file}" DIRECTORY)
    file(REMOVE "${file}")
    execute_process(COMMAND rmdir "${folder}")
  endif()
endforeach()
