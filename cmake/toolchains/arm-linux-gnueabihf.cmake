# Cross-build for armhf Linux with Debian's arm-linux-gnueabihf compiler:
#   cmake -S . -B build-armhf --toolchain cmake/toolchains/arm-linux-gnueabihf.cmake
# Statically linked, its tests run through qemu-arm (linux-cross.cmake).
set(PETREL_CROSS_TRIPLET arm-linux-gnueabihf)
set(PETREL_CROSS_PROCESSOR arm)
set(PETREL_DEBIAN_ARCHITECTURE armhf)
set(PETREL_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
