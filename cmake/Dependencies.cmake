# Every Debian package the build needs is checked here, so that missing ones
# stop the configure step with their names instead of a compiler error. All
# are looked for first and named together, so that one apt-get call brings
# them all.
include(GNUInstallDirs)

set(DOMAVEX_MISSING_PACKAGES "")
set(DOMAVEX_MISSING_NEEDS "")
function(domavex_require found package what)
  if(NOT ${found})
    list(APPEND DOMAVEX_MISSING_PACKAGES ${package})
    list(APPEND DOMAVEX_MISSING_NEEDS "${what}")
    set(DOMAVEX_MISSING_PACKAGES "${DOMAVEX_MISSING_PACKAGES}" PARENT_SCOPE)
    set(DOMAVEX_MISSING_NEEDS "${DOMAVEX_MISSING_NEEDS}" PARENT_SCOPE)
  endif()
endfunction()

set(CURSES_NEED_WIDE TRUE)
find_package(Curses QUIET)
domavex_require(CURSES_FOUND libncurses-dev "the ncursesw development files")

function(domavex_require_program program package what)
  string(MAKE_C_IDENTIFIER "DOMAVEX_${program}" variable)
  string(TOUPPER ${variable} variable)
  find_program(${variable} ${program})
  domavex_require(${variable} ${package} "${what}")
  set(DOMAVEX_MISSING_PACKAGES "${DOMAVEX_MISSING_PACKAGES}" PARENT_SCOPE)
  set(DOMAVEX_MISSING_NEEDS "${DOMAVEX_MISSING_NEEDS}" PARENT_SCOPE)
endfunction()

# Manual pages and the changelog are installed compressed.
find_program(DOMAVEX_GZIP gzip)
domavex_require(DOMAVEX_GZIP gzip "gzip")

if(BUILD_TESTING)
  find_package(GTest QUIET)
  domavex_require(GTest_FOUND googletest "GoogleTest (libgtest-dev)")
  domavex_require_program(tmux tmux "tmux for the end-to-end tests")
  domavex_require_program(groff groff-base "groff for the manual page's test")
  domavex_require_program(man man-db "man for the manual page's test")
  domavex_require_program(dpkg-deb dpkg "dpkg-deb for the package test")
  domavex_require_program(dpkg-shlibdeps dpkg-dev "dpkg-shlibdeps for the package test")
  domavex_require_program(lintian lintian "lintian for the package test")
  domavex_require_program(hardening-check devscripts "hardening-check for the package test")
endif()

if(DOMAVEX_BENCH)
  find_package(benchmark QUIET)
  domavex_require(benchmark_FOUND libbenchmark-dev "Google Benchmark")
endif()

if(DOMAVEX_MISSING_PACKAGES)
  list(REMOVE_DUPLICATES DOMAVEX_MISSING_PACKAGES)
  list(JOIN DOMAVEX_MISSING_NEEDS ", " needs)
  list(JOIN DOMAVEX_MISSING_PACKAGES " " packages)
  message(FATAL_ERROR "DOMAVEX needs ${needs}. Install them with: sudo apt-get install ${packages}"
    "\n(-DBUILD_TESTING=OFF builds the programs without the test tools.)")
endif()
