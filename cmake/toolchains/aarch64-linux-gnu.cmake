# Cross-build for arm64 Linux with Debian's aarch64-linux-gnu compiler:
#   cmake -S . -B build-arm64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
# Statically linked, its tests run through qemu-aarch64 (linux-cross.cmake).
set(PETREL_CROSS_TRIPLET aarch64-linux-gnu)
set(PETREL_CROSS_PROCESSOR aarch64)
set(PETREL_DEBIAN_ARCHITECTURE arm64)
set(PETREL_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
