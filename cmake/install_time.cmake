# Run by every install (cmake --install, and cpack for the package): the files whose
# text names where the install puts things, written for that install's prefix, and
# the manual pages compressed as Debian has them.
#   PETREL_BUILD_DIR    the build tree (the configured pages are in its man/)
#   PETREL_SOURCE_DIR   the sources (bridge/petrel-bridge@.service.in)
#   PETREL_BINDIR, PETREL_MANDIR, PETREL_DOCDIR   GNUInstallDirs, relative to the prefix
# Each run works in a directory of its own, so installs from one build may run at once.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
string(RANDOM LENGTH 12 tag)
set(stage "${PETREL_BUILD_DIR}/install-time-${tag}")
file(MAKE_DIRECTORY "${stage}/man1" "${stage}/unit" "${stage}/doc")

# The manual pages: the installed places of the documentation and the unit.
foreach(page petrel petrelset petrel-inspect petrel-bridge)
  file(READ "${PETREL_BUILD_DIR}/man/${page}.1" text)
  string(REPLACE "%PETREL_DOCDIR%" "${prefix}/${PETREL_DOCDIR}" text "${text}")
  string(REPLACE "%PETREL_UNITDIR%" "${prefix}/lib/systemd/system" text "${text}")
  file(WRITE "${stage}/man1/${page}.1" "${text}")
  # -n: no name or time in the header, so the same page gives the same bytes.
  execute_process(COMMAND gzip -9nf "${stage}/man1/${page}.1" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip of the manual page ${page}.1 failed (${rc})")
  endif()
endforeach()

# The package's changelog, compressed as the pages are.
configure_file("${PETREL_BUILD_DIR}/changelog" "${stage}/doc/changelog" COPYONLY)
execute_process(COMMAND gzip -9nf "${stage}/doc/changelog" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip of the changelog failed (${rc})")
endif()

# The service unit: ExecStart names the installed bridge by its full path. systemd
# takes the program's path in double quotes, and "%" is its specifier sign.
set(program "${prefix}/${PETREL_BINDIR}/petrel-bridge")
string(REPLACE "%" "%%" program "${program}")
if(program MATCHES "[ \t\"\\\\]")
  string(REPLACE "\\" "\\\\" program "${program}")
  string(REPLACE "\"" "\\\"" program "${program}")
  set(program "\"${program}\"")
endif()
set(PETREL_BRIDGE_PROGRAM "${program}")
configure_file("${PETREL_SOURCE_DIR}/bridge/petrel-bridge@.service.in"
               "${stage}/unit/petrel-bridge@.service" @ONLY)

file(INSTALL "${stage}/man1/" DESTINATION "${prefix}/${PETREL_MANDIR}/man1")
file(INSTALL "${stage}/doc/changelog.gz" DESTINATION "${prefix}/${PETREL_DOCDIR}")
file(INSTALL "${stage}/unit/petrel-bridge@.service"
     DESTINATION "${prefix}/lib/systemd/system" FILE_PERMISSIONS OWNER_READ OWNER_WRITE
     GROUP_READ WORLD_READ)
file(REMOVE_RECURSE "${stage}")
