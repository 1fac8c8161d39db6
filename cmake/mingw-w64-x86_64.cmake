# Cross-builds for 64-bit Windows with Debian's mingw-w64 (posix threads, for
# std::thread), one static program that needs only the system's DLLs.
# ZARN_WINDOWS_DEPS names the folder with the cross-built libsodium.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZARN_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZARN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZARN_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZARN_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZARN_MINGW} ${ZARN_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")
set(ZLIB_USE_STATIC_LIBS ON)
# pkg-config finds only the cross-built libraries (the checks' inner projects
# read this file without the folder).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZARN_WINDOWS_DEPS)
if(ZARN_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} ${ZARN_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
