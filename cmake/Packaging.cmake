# The Debian package: `cpack -G DEB` in the build directory makes
# zarn_<version>_<arch>.deb with what `cmake --install` puts under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarn)
set(CPACK_PACKAGE_VENDOR "ZARN")
set(CPACK_PACKAGE_CONTACT "ZARN maintainers <zarn@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compress, scramble and uuencode files in one pass")
set(CPACK_PACKAGE_DESCRIPTION
    "ZARN turns one file into another by any mix of compression, scrambling with
a passphrase and uuencoding, and recognises encoded files to decode them. It
comes as a desktop dialog (zarn) and a command-line twin (zarn-cli); both
erase every temporary file they make by overwriting it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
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
      "libqt6widgets6 (>= 6.2), libqt6gui6 (>= 6.2), libqt6core6 (>= 6.2), libsodium23, zlib1g, libstdc++6, libc6")
endif()

include(CPack)
