# Installation and the Debian package.
#   cmake --install build --prefix /usr/local   programs, inspector and manual pages
#   (cd build && cpack)                         petrel_<version>_<arch>.deb

# The package's version is the project's, as --version prints it (common/CMakeLists.txt).
include(GNUInstallDirs)
# The manual pages carry the same version.
foreach(page petrel petrelset petrel-inspect petrel-bridge)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in ${PROJECT_BINARY_DIR}/man/${page}.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME petrel)
set(CPACK_PACKAGE_VENDOR "Petrel developers")
set(CPACK_PACKAGE_CONTACT "Petrel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Run a QuickBBS-format door (Corvid) on a TAG bulletin board")
set(CPACK_PACKAGE_DESCRIPTION
  "petrelset converts a TAG board's configuration into QuickBBS 2.75 configuration
files once; petrel runs for every caller and writes the QuickBBS drop files
EXITINFO.BBS, ALIAS.BBS and COMBINED.BBS that the door reads. petrel-inspect shows
what those files hold. The programs run natively on the host of a board kept in
DOSBox or dosemu, with PETREL_DRIVES mapping its drive letters; the board's door
step reaches petrel through PETREL.COM and the petrel-bridge service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Petrel developers")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
find_program(PETREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PETREL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
# A cross-build (cmake/toolchains/) is packaged for the machine it was built for, under
# Debian's name for it; its programs are linked statically and depend on no library.
if(PETREL_DEBIAN_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${PETREL_DEBIAN_ARCHITECTURE})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
endif()
include(CPack)
