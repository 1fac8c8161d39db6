# The Debian package: `cpack -G DEB` in the build directory makes
# zarn_<version>_<arch>.deb with what `cmake --install` puts under /usr,
# together with the copyright file and changelog Debian asks for.
include(GNUInstallDirs)

set(ZARN_MAINTAINER "ZARN maintainers <maintainers@zarn.example.org>"
    CACHE STRING "The package's maintainer, as \"Name <address>\"")

# The copyright file, machine-readable, with the licence text of LICENSE.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE ZARN_LICENSE)
string(FIND "${ZARN_LICENSE}" "Permission is hereby granted" ZARN_LICENSE_START)
string(SUBSTRING "${ZARN_LICENSE}" ${ZARN_LICENSE_START} -1 ZARN_LICENSE_TEXT)
string(STRIP "${ZARN_LICENSE_TEXT}" ZARN_LICENSE_TEXT)
string(REPLACE "\n\n" "\n.\n" ZARN_LICENSE_TEXT "${ZARN_LICENSE_TEXT}")
string(REPLACE "\n" "\n " ZARN_LICENSE_TEXT " ${ZARN_LICENSE_TEXT}")
set(ZARN_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package)
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/copyright.in ${ZARN_PACKAGE_DIR}/copyright @ONLY)

# The changelog, gzip-compressed without a name or time stamp inside. Its date
# is SOURCE_DATE_EPOCH when set, else that of the last commit, so that a
# build of the same sources gives the same package.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE ZARN_COMMIT_TIME OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(ZARN_COMMIT_TIME MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${ZARN_COMMIT_TIME})
    set(ZARN_EPOCH_FROM_GIT ON)
  endif()
endif()
string(TIMESTAMP ZARN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(ZARN_EPOCH_FROM_GIT)
  unset(ENV{SOURCE_DATE_EPOCH})
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/changelog.in ${ZARN_PACKAGE_DIR}/changelog @ONLY)
find_program(ZARN_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${ZARN_PACKAGE_DIR}/changelog.gz
                   COMMAND ${ZARN_GZIP} -9nc ${ZARN_PACKAGE_DIR}/changelog > ${ZARN_PACKAGE_DIR}/changelog.gz
                   DEPENDS ${ZARN_PACKAGE_DIR}/changelog VERBATIM)
add_custom_target(zarn_package_docs ALL DEPENDS ${ZARN_PACKAGE_DIR}/changelog.gz)

install(FILES ${ZARN_PACKAGE_DIR}/copyright ${ZARN_PACKAGE_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Every manual page installed so far (by any part of the build) is
# compressed where it lies, as Debian wants; the manifest follows.
install(CODE "
  set(compressed)
  foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    # The manifest names files without the staging DESTDIR (cpack's, a distribution's).
    set(staged \"\$ENV{DESTDIR}\${file}\")
    if(file MATCHES \"/man/man[1-9][^/]*/[^/]+\\\\.[1-9][^/.]*$\" AND EXISTS \"\${staged}\")
      execute_process(COMMAND \"${ZARN_GZIP}\" -9nf \"\${staged}\" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"Could not compress \${file}\")
      endif()
      message(STATUS \"Compressed: \${staged}.gz\")
      list(APPEND compressed \"\${file}.gz\")
    else()
      list(APPEND compressed \"\${file}\")
    endif()
  endforeach()
  set(CMAKE_INSTALL_MANIFEST_FILES \${compressed})
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarn)
set(CPACK_PACKAGE_VENDOR "The ZARN developers")
set(CPACK_PACKAGE_CONTACT "${ZARN_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compress, scramble and uuencode files in one pass")
set(CPACK_PACKAGE_DESCRIPTION
    "ZARN turns one file into another by any mix of compression, scrambling with
a passphrase and uuencoding, and recognises encoded files to decode them. It
comes as a desktop dialog (zarn) and a command-line twin (zarn-cli); both
erase every temporary file they make by overwriting it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZARN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The dependencies are read off the programs' libraries where dpkg-shlibdeps
# is at hand; otherwise the Qt 6 runtime is named by hand.
find_program(ZARN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZARN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(TARGET zarn)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libqt6widgets6 (>= 6.2), libqt6gui6 (>= 6.2), libqt6core6 (>= 6.2), libsodium23, libisal2, zlib1g, libstdc++6, libc6")
endif()

include(CPack)
