# Run by CPack on the staged install tree of a Windows build, before the zip is made:
# the programs (bin/) and PETREL.COM (share/petrel/dos/) go to the top of the zip.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path ${staged})
  get_filename_component(name ${path} NAME)
  get_filename_component(dir ${path} DIRECTORY)
  get_filename_component(parent ${dir} NAME)
  if(parent STREQUAL "bin" OR name STREQUAL "PETREL.COM")
    file(RENAME ${path} ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${name})
  endif()
endforeach()
file(REMOVE_RECURSE ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/bin
  ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/share)
