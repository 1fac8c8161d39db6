# zlib and libsodium for WebAssembly, built from Debian's sources into
# ZARN_WEB_PREFIX (web/build-deps), under the targets the native build uses.
set(ZARN_WEB_PREFIX "" CACHE PATH "Where web/build-deps installed zlib and libsodium")
foreach(library z sodium)
  if(NOT EXISTS ${ZARN_WEB_PREFIX}/lib/lib${library}.a)
    message(FATAL_ERROR "lib${library}.a is not in ZARN_WEB_PREFIX (${ZARN_WEB_PREFIX}); run make web")
  endif()
endforeach()
add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION ${ZARN_WEB_PREFIX}/lib/libz.a
                      INTERFACE_INCLUDE_DIRECTORIES ${ZARN_WEB_PREFIX}/include)
add_library(PkgConfig::SODIUM STATIC IMPORTED)
set_target_properties(PkgConfig::SODIUM PROPERTIES IMPORTED_LOCATION ${ZARN_WEB_PREFIX}/lib/libsodium.a
                      INTERFACE_INCLUDE_DIRECTORIES ${ZARN_WEB_PREFIX}/include)

# Exceptions are caught (a thread that cannot start falls back to the calling
# thread) with WebAssembly's own exception handling; there are no threads.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
add_compile_options("SHELL:-include ${PROJECT_SOURCE_DIR}/web/compat/Missing.h")
