# Installation and the packages.
#   cmake --install build --prefix /usr/local   programs, inspector and manual pages
#   (cd build && cpack)                         petrel_<version>_<arch>.deb
#   (cd build-win && cpack)                     petrel-<version>-win64.zip (a Windows build)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/packaging-windows.cmake)
  return()
endif()

# The package's version is the project's, as --version prints it (common/CMakeLists.txt).
include(GNUInstallDirs)
# The maintainer named in the package and its changelog; -DPETREL_MAINTAINER="Name
# <address>" names another.
set(PETREL_MAINTAINER "Petrel developers <petrel@example.org>"
    CACHE STRING "The maintainer of the Debian package, a name and an address")
configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
# The manual pages carry the same version; the places of the installed files they
# name are filled in at install time, with the prefix of that install.
set(PETREL_DOCDIR %PETREL_DOCDIR%)
set(PETREL_UNITDIR %PETREL_UNITDIR%)
foreach(page petrel petrelset petrel-inspect petrel-bridge)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in ${PROJECT_BINARY_DIR}/man/${page}.1 @ONLY)
endforeach()
# The compressed manual pages and the service unit petrel-bridge@.service, whose
# ExecStart names the installed bridge by its full path (cmake/install_time.cmake).
install(CODE "
  set(PETREL_BUILD_DIR \"${PROJECT_BINARY_DIR}\")
  set(PETREL_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  set(PETREL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(PETREL_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(PETREL_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/install_time.cmake\")")
# The README and the documents it links, in docs/ beside it as in the tree.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md")
# The package's copyright file and changelog, as Debian keeps them
# (share/doc/petrel/copyright, changelog.gz; the changelog is compressed at install
# time).
install(FILES ${PROJECT_SOURCE_DIR}/cmake/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME petrel)
set(CPACK_PACKAGE_VENDOR "Petrel developers")
set(CPACK_PACKAGE_CONTACT "${PETREL_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Run a QuickBBS-format door (Corvid) on a TAG bulletin board")
# Lines of at most 80 characters, as Debian's tools want them.
set(CPACK_PACKAGE_DESCRIPTION
  "petrelset converts a TAG board's configuration into QuickBBS 2.75
configuration files once; petrel runs for every caller and writes the
QuickBBS drop files EXITINFO.BBS, ALIAS.BBS and COMBINED.BBS that the door
reads. petrel-inspect shows what those files hold. The programs run
natively on the host of a board kept in DOSBox or dosemu, with
PETREL_DRIVES mapping its drive letters; the board's door step reaches
petrel through PETREL.COM and the petrel-bridge service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package is staged with DESTDIR, so the install sees its real prefix (/usr),
# which the unit and the manual pages name.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PETREL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
find_program(PETREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PETREL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
# The maintainer scripts (cmake/debian/): systemd reads the unit again after an
# install, an upgrade restarts the bridges that run, a removal stops them and takes
# away the links by which the sysop enabled them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/postinst
  ${PROJECT_SOURCE_DIR}/cmake/debian/prerm ${PROJECT_SOURCE_DIR}/cmake/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A cross-build (cmake/toolchains/) is packaged for the machine it was built for, under
# Debian's name for it; its programs are linked statically and depend on no library,
# which the package's lintian overrides say, with the reason.
if(PETREL_DEBIAN_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${PETREL_DEBIAN_ARCHITECTURE})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides-static
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME petrel)
endif()
include(CPack)
