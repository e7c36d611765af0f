# Cross-compiles for 64-bit Windows with mingw-w64's GCC, the posix thread
# model (std::thread and std::mutex through winpthreads):
#
#   cmake -G Ninja -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
#
# scripts/build-windows does this and builds OpenSSL for it first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_ASM_COMPILER ${VORN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_RC_COMPILER ${VORN_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VORN_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VORN_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# Libraries and headers come from the cross tree and from the OpenSSL built
# for it (given as OPENSSL_ROOT_DIR), programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VORN_MINGW_TRIPLE} ${OPENSSL_ROOT_DIR})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
