# Cross-build for armhf Linux with Debian's arm-linux-gnueabihf compiler:
#   cmake -S . -B build-armhf --toolchain cmake/toolchains/arm-linux-gnueabihf.cmake
# The programs and tests are linked statically, so qemu-user runs them without a
# sysroot (-L would make qemu look up every absolute path in the sysroot first, and
# a board whose drive C: is / would see the sysroot's files); CTest runs the tests
# through qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
# Debian's name for the machine, which the package carries (cmake/packaging.cmake).
set(PETREL_DEBIAN_ARCHITECTURE armhf)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
find_program(PETREL_QEMU qemu-arm)
if(PETREL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PETREL_QEMU})
endif()
