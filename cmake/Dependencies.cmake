# Every Debian package the build needs is checked here, so that a missing one
# stops the configure step with the package's name instead of a compiler error.
include(GNUInstallDirs)

function(domavex_require found package what)
  if(NOT ${found})
    message(FATAL_ERROR "DOMAVEX needs ${what}. Install it with: sudo apt-get install ${package}")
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
