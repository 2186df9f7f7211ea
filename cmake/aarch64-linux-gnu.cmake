# Cross build for arm64 Linux with Debian's cross toolchain
# (apt-get install g++-aarch64-linux-gnu):
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# The target's C library and libstdc++ come from /usr/aarch64-linux-gnu;
# msgfmt and gzip are the build machine's. With qemu-user-static the built
# binary runs here too (CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# nlohmann-json is header-only, so the build machine's copy serves; see cross/.
set(nlohmann_json_DIR "${CMAKE_CURRENT_LIST_DIR}/cross")

find_program(GERUEST_QEMU_AARCH64 qemu-aarch64-static)
if(GERUEST_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${GERUEST_QEMU_AARCH64}")
endif()
