# Run by CPack on the staged files before it packs them: the install's record is for `make uninstall`, and the
# package has dpkg's own, so it and its folder are left out.
file(GLOB_RECURSE records "${CPACK_TEMPORARY_DIRECTORY}/*/share/quorax/install-record")
foreach(record ${records})
  get_filename_component(folder "${record}" DIRECTORY)
  file(REMOVE "${record}")
  execute_process(COMMAND rmdir "${folder}")
endforeach()
