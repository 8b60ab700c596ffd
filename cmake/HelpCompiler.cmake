# The help compiler that the build runs, in DOMAVEX_HELP_COMPILER. It runs
# on the build machine, and the help file it writes is plain byte records,
# the same for every architecture. So a native build runs its own helpc;
# a cross build, whose helpc is for the target, runs the one given as
# DOMAVEX_HELPC, or else one compiled here by the build machine's compiler
# (CXX_FOR_BUILD from the environment, as Debian names it, or c++).

if(NOT CMAKE_CROSSCOMPILING)
  set(DOMAVEX_HELP_COMPILER helpc)
  return()
endif()

set(DOMAVEX_HELPC "" CACHE FILEPATH "A helpc that runs on the build machine, for a cross build")
if(DOMAVEX_HELPC)
  set(DOMAVEX_HELP_COMPILER ${DOMAVEX_HELPC})
  return()
endif()

if(DEFINED ENV{CXX_FOR_BUILD})
  set(build_compiler $ENV{CXX_FOR_BUILD})
else()
  set(build_compiler c++)
endif()
find_program(DOMAVEX_BUILD_CXX NAMES ${build_compiler} NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(DOMAVEX_HELP_COMPILER ${CMAKE_BINARY_DIR}/build-machine/helpc)
set(sources tools/helpc.cpp src/platform/text/cp437.cpp)
add_custom_command(
  OUTPUT ${DOMAVEX_HELP_COMPILER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/build-machine
  COMMAND ${DOMAVEX_BUILD_CXX} -std=c++20 -O2 -I src ${sources} -o ${DOMAVEX_HELP_COMPILER}
  DEPENDS ${sources} src/platform/text/cp437.h src/platform/text/utf8.h
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Building helpc for the build machine")
