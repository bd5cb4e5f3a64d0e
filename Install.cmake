# What `cmake --install build --prefix DIR` puts where:
#   bin/                    kivohost, tdslite, with-tdslite
#   lib/kivopack/           the plug-in, the DB-Library adapter, the Toolbox library, its window driver
#                           and its secret store service (both loaded from beside the Toolbox library)
#   share/kivopack/         the host's resource file, sql/, examples/
#   share/doc/kivopack/     README.md, docs/ and examples (a link to share/kivopack/examples),
#                           laid out as in the source tree so the guides' links hold
# kivohost finds the plug-in and the resource file relative to itself.
set(KIVO_INSTALL_LIBDIR lib/kivopack)
set(KIVO_INSTALL_DATADIR share/kivopack)
set(KIVO_INSTALL_DOCDIR share/doc/kivopack)

foreach(target kivopack kivodblib kivotoolbox kivotoolbox_fltk kivotoolbox_secret)
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "\$ORIGIN")
    install(TARGETS ${target} LIBRARY DESTINATION ${KIVO_INSTALL_LIBDIR})
  endif()
endforeach()
foreach(target kivohost tdslite)
  if(TARGET ${target})
    install(TARGETS ${target} RUNTIME DESTINATION bin)
  endif()
endforeach()
if(TARGET tdslite)
  install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/with-tdslite DESTINATION bin)
endif()
if(TARGET kivohost_resources)
  install(FILES ${KIVO_LIB_DIR}/kivohost.rsrc DESTINATION ${KIVO_INSTALL_DATADIR})
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/sql ${CMAKE_SOURCE_DIR}/examples DESTINATION ${KIVO_INSTALL_DATADIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${KIVO_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs DESTINATION ${KIVO_INSTALL_DOCDIR}
        FILES_MATCHING PATTERN "*.md" PATTERN "gen" EXCLUDE)
# A relative link, so the installed tree can be moved.
install(CODE "file(CREATE_LINK ../../kivopack/examples
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KIVO_INSTALL_DOCDIR}/examples\" SYMBOLIC)")
