# Cross-build for arm64 Linux with Debian's aarch64-linux-gnu compiler:
#   cmake -S . -B build-arm64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
# The programs and tests are linked statically, so qemu-user runs them without a
# sysroot (-L would make qemu look up every absolute path in the sysroot first, and
# a board whose drive C: is / would see the sysroot's files); CTest runs the tests
# through qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
# Debian's name for the machine, which the package carries (cmake/packaging.cmake).
set(PETREL_DEBIAN_ARCHITECTURE arm64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
find_program(PETREL_QEMU qemu-aarch64)
if(PETREL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PETREL_QEMU})
endif()
