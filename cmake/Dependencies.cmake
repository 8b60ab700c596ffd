# The Debian packages this configuration needs, from the one list in
# tools/debian-packages: each is looked for the way its "found by" column
# says, and all that are missing are named together, so that one apt-get
# call brings them all. The Makefile's commands install them before they
# get here; this check is for a plain cmake configure.
include(GNUInstallDirs)

set(DOMAVEX_NEEDS build)
if(BUILD_TESTING)
  list(APPEND DOMAVEX_NEEDS test)
endif()
if(DOMAVEX_BENCH)
  list(APPEND DOMAVEX_NEEDS bench)
endif()
if(DOMAVEX_FUZZ)
  list(APPEND DOMAVEX_NEEDS fuzz-smoke)
endif()
# make install and make package name themselves for one configure, so that
# what they need besides the build (the catalogues' msgfmt) is required
# then, and a build folder that make run shares with make install does not
# go on needing it.
if(DOMAVEX_FOR_COMMAND)
  list(APPEND DOMAVEX_NEEDS ${DOMAVEX_FOR_COMMAND})
  unset(DOMAVEX_FOR_COMMAND CACHE)
endif()

set(CURSES_NEED_WIDE TRUE)

# A macro, so that what find_package sets (CURSES_LIBRARIES, imported
# targets) is seen by the rest of the build.
macro(domavex_look_for found_by)
  string(REPLACE ":" ";" domavex_how "${found_by}")
  list(GET domavex_how 0 domavex_kind)
  list(GET domavex_how 1 domavex_name)
  if(domavex_kind STREQUAL "cmake")
    find_package(${domavex_name} QUIET)
    string(TOUPPER ${domavex_name} domavex_upper)
    if(${domavex_name}_FOUND OR ${domavex_upper}_FOUND)
      set(domavex_found TRUE)
    else()
      set(domavex_found FALSE)
    endif()
  else()
    string(MAKE_C_IDENTIFIER "DOMAVEX_PROGRAM_${domavex_name}" domavex_variable)
    find_program(${domavex_variable} ${domavex_name})
    if(${domavex_variable})
      set(domavex_found TRUE)
    else()
      set(domavex_found FALSE)
    endif()
  endif()
endmacro()

file(STRINGS ${PROJECT_SOURCE_DIR}/tools/debian-packages domavex_rows REGEX "^[^#]")
set(domavex_missing "")
set(domavex_missing_for "")
foreach(row IN LISTS domavex_rows)
  string(REGEX MATCH "^([^ ]+) +([^ ]+) +([^ ]+) +(.*)$" matched "${row}")
  set(package ${CMAKE_MATCH_1})
  string(REPLACE "," ";" needed_by "${CMAKE_MATCH_2}")
  set(found_by ${CMAKE_MATCH_3})
  set(purpose "${CMAKE_MATCH_4}")
  if(found_by STREQUAL "-")
    continue()
  endif()
  set(needed FALSE)
  foreach(need IN LISTS needed_by)
    if(need IN_LIST DOMAVEX_NEEDS)
      set(needed TRUE)
    endif()
  endforeach()
  if(needed)
    domavex_look_for(${found_by})
    if(NOT domavex_found)
      list(APPEND domavex_missing ${package})
      list(APPEND domavex_missing_for "${package} (${purpose})")
    endif()
  endif()
endforeach()

# Manual pages and the changelog are installed compressed; gzip is on
# every Debian system, but not necessarily elsewhere.
find_program(DOMAVEX_GZIP gzip)
if(NOT DOMAVEX_GZIP)
  list(APPEND domavex_missing gzip)
  list(APPEND domavex_missing_for "gzip (the manual pages, compressed)")
endif()

if(domavex_missing)
  list(JOIN domavex_missing_for ", " needs)
  list(JOIN domavex_missing " " packages)
  message(FATAL_ERROR "DOMAVEX needs ${needs}. Install them with: sudo apt-get install ${packages}")
endif()
