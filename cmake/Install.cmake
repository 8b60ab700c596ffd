# Installation and the Debian package. Every rule names only what exists, so
# a tree without a program's entry or the help source still configures.
# Nothing installed depends on the prefix: the programs find the help file
# relative to themselves, so any install or unpacked package works as it is.
include(GNUInstallDirs)

# Everything installed, so that `make install` builds it without the tests.
add_custom_target(shipped)

# gzip -9n (most compression, no name or time stamp), as Debian wants the
# manual pages and the changelog.
function(domavex_compress source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DGZIP=${DOMAVEX_GZIP} -DSOURCE=${source} -DOUTPUT=${output}
            -P ${PROJECT_SOURCE_DIR}/cmake/Gzip.cmake
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/Gzip.cmake
    COMMENT "Compressing ${source}")
  set_property(GLOBAL APPEND PROPERTY DOMAVEX_COMPRESSED ${output})
endfunction()

# A program a user runs. A stripped install (cmake --install --strip, and
# the package) also drops the compilers' .comment notes, as Debian's strip
# does.
function(domavex_install_program program)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  add_dependencies(shipped ${program})
  if(NOT CMAKE_STRIP)
    return()
  endif()
  if(IS_ABSOLUTE ${CMAKE_INSTALL_BINDIR})
    set(installed "\$ENV{DESTDIR}${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>")
  else()
    set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>")
  endif()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment \"${installed}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endfunction()

foreach(program domavex zul)
  if(TARGET ${program})
    domavex_install_program(${program})
  endif()
endforeach()

if(TARGET helpfile)
  install(FILES ${CMAKE_BINARY_DIR}/hilfdoma DESTINATION ${CMAKE_INSTALL_DATADIR}/domavex)
  add_dependencies(shipped helpfile)
endif()

# The message catalogues, where gettext looks for them in the install's
# tree (and the programs, from their own place).
if(TARGET catalogues)
  foreach(language catalogue IN ZIP_LISTS DOMAVEX_LANGUAGES DOMAVEX_CATALOGUES)
    install(FILES ${catalogue} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
  endforeach()
  add_dependencies(shipped catalogues)
endif()

# Every manual page in doc/, in the section its name ends with; the German
# editions in doc/de/ go to the German manual tree, where man -L de finds
# them.
foreach(language IN ITEMS "" de)
  set(tree "")
  if(language)
    set(tree "/${language}")
  endif()
  file(GLOB manual_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc${tree}/*.[1-9])
  foreach(page ${manual_pages})
    get_filename_component(name ${page} NAME)
    string(REGEX MATCH "[1-9]$" section ${name})
    domavex_compress(${page} ${CMAKE_BINARY_DIR}/man${tree}/${name}.gz)
    install(FILES ${CMAKE_BINARY_DIR}/man${tree}/${name}.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}${tree}/man${section})
  endforeach()
endforeach()

# zul's bash completion, where bash-completion loads it from: its
# completionsdir as pkg-config tells it, taken relative to bash-completion's
# own prefix so that the file lands under this install's prefix; without
# pkg-config or bash-completion, the place it uses by default.
if(TARGET zul)
  set(DOMAVEX_COMPLETIONS_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_get_variable(completions bash-completion completionsdir)
    pkg_get_variable(completions_prefix bash-completion prefix)
    if(completions AND completions_prefix)
      cmake_path(IS_PREFIX completions_prefix "${completions}" NORMALIZE under_prefix)
      if(under_prefix)
        cmake_path(RELATIVE_PATH completions BASE_DIRECTORY "${completions_prefix}"
                   OUTPUT_VARIABLE DOMAVEX_COMPLETIONS_DIR)
      endif()
    endif()
  endif()
  install(FILES completion/zul.bash RENAME zul DESTINATION ${DOMAVEX_COMPLETIONS_DIR})
endif()

# What a user of the installed programs reads; the developers' README stays
# in the repository.
install(FILES doc/README packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
domavex_compress(${PROJECT_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

get_property(compressed GLOBAL PROPERTY DOMAVEX_COMPRESSED)
add_custom_target(compressed_docs ALL DEPENDS ${compressed})
add_dependencies(shipped compressed_docs)

# The package alone carries the lintian override: a plain install has no
# use for it.
install(FILES packaging/lintian-overrides RENAME domavex
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        COMPONENT package EXCLUDE_FROM_ALL)

set(DOMAVEX_MAINTAINER "DOMAVEX developers <domavex@example.org>" CACHE STRING
    "The Debian package's Maintainer field: a packager puts their own address here")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME domavex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${DOMAVEX_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode file encryption utility with a German dialogue")
# CPack puts the summary first and indents these lines itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "DOMAVEX encrypts one file into an encrypted file with an 80-byte header,
or decrypts it again, through a German full-screen form on an 80 x 25
terminal. The additive byte cipher only keeps out casual readers; it is
no protection against a determined attacker.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
# The libraries as dpkg-shlibdeps (package dpkg-dev) finds them, one entry
# each, with the versions the binaries need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Everything installed plus the package's own component.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/"
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};package;/")
include(CPack)
