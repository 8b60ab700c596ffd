# Installation and the Debian package. Every rule names only what exists, so
# a tree without the program entry or the help source still configures.
include(GNUInstallDirs)

if(TARGET domavex)
  install(TARGETS domavex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET zul)
  install(TARGETS zul RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET helpfile)
  # The program looks for it in ${CMAKE_INSTALL_FULL_DATADIR}/domavex.
  install(FILES ${CMAKE_BINARY_DIR}/hilfdoma DESTINATION ${CMAKE_INSTALL_DATADIR}/domavex)
endif()
install(FILES doc/domavex.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
foreach(doc README.md LICENSE)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${doc})
    install(FILES ${doc} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME domavex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "DOMAVEX developers <domavex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Dateien ver- und entschlüsseln / text-mode file encryption utility")
# CPack puts the summary first and indents these lines itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "DOMAVEX encrypts one file into an encrypted file with an 80-byte header,
or decrypts it again, through a German full-screen form on an 80 x 25
terminal. The additive byte cipher only keeps out casual readers; it is
no protection against a determined attacker.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES TRUE)
# The help file's directory is compiled in, so the package must install
# under the prefix the program was built for (make package uses /usr).
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
find_program(DOMAVEX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DOMAVEX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libncursesw6")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libncursesw6, libtinfo6")
endif()
include(CPack)
