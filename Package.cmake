# The Debian package: `cpack -G DEB --config build/CPackConfig.cmake` (or
# `cmake --build build --target package`) writes kivopack_VERSION_amd64.deb
# with what `cmake --install` installs below /usr, plus the man pages made by
# help2man from each program's --help text, bash completion, the contract
# header and its pkg-config file. Its dependencies are Debian's packages, as
# dpkg-shlibdeps finds them in the programs and libraries.
set(KIVO_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(KIVO_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${KIVO_PACKAGING_OUT})

# Man pages: one source, the programs' --help texts.
find_program(KIVO_HELP2MAN help2man)
if(KIVO_HELP2MAN AND TARGET kivohost AND TARGET tdslite)
  set(kivohost_what "host program for the kivopack DB-Library plug-in")
  set(tdslite_what "TDS 5.0 server over SQLite, for tests and demonstrations")
  set(with-tdslite_what "run a command beside a fresh tdslite server")
  set(kivohost_program $<TARGET_FILE:kivohost>)
  set(tdslite_program $<TARGET_FILE:tdslite>)
  set(with-tdslite_program ${CMAKE_SOURCE_DIR}/tools/with-tdslite)
  set(KIVO_MAN_PAGES)
  foreach(program kivohost tdslite with-tdslite)
    set(page ${KIVO_PACKAGING_OUT}/${program}.1.gz)
    add_custom_command(OUTPUT ${page}
      COMMAND sh -c "\"$1\" -N --no-discard-stderr --version-string=\"$2\" -n \"$3\" \"$4\" | gzip -9n > \"$5\""
              sh ${KIVO_HELP2MAN} ${PROJECT_VERSION} "${${program}_what}" ${${program}_program} ${page}
      DEPENDS ${${program}_program} ${CMAKE_SOURCE_DIR}/kivohost/src/Options.cpp
      COMMENT "Writing the man page of ${program}"
      VERBATIM)
    list(APPEND KIVO_MAN_PAGES ${page})
  endforeach()
  add_custom_target(kivo_man_pages ALL DEPENDS ${KIVO_MAN_PAGES})
  install(FILES ${KIVO_MAN_PAGES} DESTINATION share/man/man1)
endif()

# The Debian changelog, compressed as the policy wants it.
configure_file(${KIVO_PACKAGING}/changelog ${KIVO_PACKAGING_OUT}/changelog @ONLY)
add_custom_command(OUTPUT ${KIVO_PACKAGING_OUT}/changelog.gz
  COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${KIVO_PACKAGING_OUT}/changelog ${KIVO_PACKAGING_OUT}/changelog.gz
  DEPENDS ${KIVO_PACKAGING}/changelog VERBATIM)
add_custom_target(kivo_changelog ALL DEPENDS ${KIVO_PACKAGING_OUT}/changelog.gz)

configure_file(${KIVO_PACKAGING}/kivopack.pc.in ${KIVO_PACKAGING_OUT}/kivopack.pc @ONLY)
install(FILES ${CMAKE_SOURCE_DIR}/include/kivo/HostAbi.h DESTINATION include/kivo)
install(FILES ${KIVO_PACKAGING_OUT}/kivopack.pc DESTINATION share/pkgconfig)
foreach(program kivohost tdslite with-tdslite)
  install(FILES ${KIVO_PACKAGING}/bash-completion DESTINATION share/bash-completion/completions RENAME ${program})
endforeach()
install(FILES ${KIVO_PACKAGING}/copyright ${KIVO_PACKAGING_OUT}/changelog.gz DESTINATION ${KIVO_INSTALL_DOCDIR})
install(FILES ${KIVO_PACKAGING}/lintian-overrides DESTINATION share/lintian/overrides RENAME kivopack)

# cpack packs the tree as built (tools/package.sh builds it first) rather than
# building every target, tests included, again.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kivopack)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "kivopack developers <kivopack@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DB-Library plug-in for host database applications")
set(CPACK_PACKAGE_DESCRIPTION "The kivopack plug-in gives a host database application commands for
Sybase-family SQL servers through DB-Library (FreeTDS). The package holds
the plug-in, kivohost (a host program that runs Lua scripts), tdslite (a
TDS 5.0 server over SQLite for tests) and with-tdslite, the host's
resource file, the guides and the examples, and the host/plug-in contract
header with its pkg-config file.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${KIVO_LIB_DIR})
# The client library's locales and configuration files come with freetds-common.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "freetds-common")
set(CPACK_STRIP_FILES ON)
include(CPack)
