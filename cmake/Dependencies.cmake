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

# Manual pages and the changelog are installed compressed.
find_program(DOMAVEX_GZIP gzip)
domavex_require(DOMAVEX_GZIP gzip "gzip")

if(BUILD_TESTING)
  find_package(GTest QUIET)
  domavex_require(GTest_FOUND googletest "GoogleTest (libgtest-dev)")
  find_program(TMUX_PROGRAM tmux)
  domavex_require(TMUX_PROGRAM tmux "tmux for the end-to-end tests")
endif()

if(DOMAVEX_BENCH)
  find_package(benchmark QUIET)
  domavex_require(benchmark_FOUND libbenchmark-dev "Google Benchmark")
endif()
