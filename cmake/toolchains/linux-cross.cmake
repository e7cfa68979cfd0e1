# What the ARM toolchain files share (not a toolchain file itself): a cross-build for
# Linux with one of Debian's cross compilers, named by its triplet. The including
# file sets, before it includes this one:
#   PETREL_CROSS_TRIPLET        the compilers' prefix and sysroot (/usr/TRIPLET)
#   PETREL_CROSS_PROCESSOR      CMAKE_SYSTEM_PROCESSOR
#   PETREL_DEBIAN_ARCHITECTURE  Debian's name for the machine, which the package
#                               carries (cmake/packaging.cmake)
#   PETREL_CROSS_QEMU           the qemu-user program that runs its programs
# The programs and tests are linked statically, so qemu-user runs them without a
# sysroot (-L would make qemu look up every absolute path in the sysroot first, and
# a board whose drive C: is / would see the sysroot's files); CTest runs the tests
# through qemu.
foreach(setting PETREL_CROSS_TRIPLET PETREL_CROSS_PROCESSOR PETREL_DEBIAN_ARCHITECTURE
        PETREL_CROSS_QEMU)
  if(NOT DEFINED ${setting})
    message(FATAL_ERROR "linux-cross.cmake is included by a toolchain file that sets "
      "${setting} (aarch64-linux-gnu.cmake, arm-linux-gnueabihf.cmake)")
  endif()
endforeach()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${PETREL_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${PETREL_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PETREL_CROSS_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${PETREL_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
find_program(PETREL_QEMU ${PETREL_CROSS_QEMU})
if(PETREL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PETREL_QEMU})
endif()
