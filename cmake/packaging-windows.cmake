# The Windows package: one zip, petrel-<version>-win64.zip, holding at its top (no
# folder of its own, so that unpacked into C:\Petrel as WINDOWS.TXT says, the
# programs are in C:\Petrel) everything a sysop copies to the board's PC:
#   petrel.exe petrelset.exe petrel-inspect.exe petrel-bridge.exe PETREL.COM
#   PROTOCOL.md README.md docs\ WINDOWS.TXT (the set-up, with CR LF line ends)
# The programs' own install rules put them in bin/ and PETREL.COM in
# share/petrel/dos/; windows-zip-layout.cmake brings them to the top before the zip is
# made.
set(PETREL_WINDOWS_SETUP ${PROJECT_BINARY_DIR}/WINDOWS.TXT)
configure_file(${PROJECT_SOURCE_DIR}/cmake/WINDOWS.TXT.in ${PETREL_WINDOWS_SETUP} @ONLY
  NEWLINE_STYLE CRLF)
install(FILES ${PETREL_WINDOWS_SETUP} ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/bridge/PROTOCOL.md DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME petrel)
set(CPACK_PACKAGE_VENDOR "Petrel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME petrel-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/windows-zip-layout.cmake)
include(CPack)
