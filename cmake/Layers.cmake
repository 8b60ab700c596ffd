# The layering as the link lines above make it, written down for
# tools/check_layers.sh: for each library and program whose sources lie in
# src/, one line with
#   its name, the places in src/ its code stands in, the project's targets
#   it links (PUBLIC and PRIVATE), those it passes on to whoever links it
#   (PUBLIC), and whether it links curses itself,
# fields separated by tabs, items by blanks, "-" for none. A library
# without sources of its own (the version) stands for the headers in its
# include folders. The link lines stay the one statement of the layers;
# this file only copies them out of the configured build.

set(DOMAVEX_LAYERS_FILE ${CMAKE_BINARY_DIR}/layers.txt)

# The list as a field: its items separated by blanks, "-" when empty.
function(domavex_layer_field out)
  list(REMOVE_DUPLICATES ARGN)
  list(JOIN ARGN " " joined)
  if(joined STREQUAL "")
    set(joined "-")
  endif()
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

# The project's own targets among links; $<LINK_ONLY:...> (a static
# library's PRIVATE link, linked but not passed on) is left out.
function(domavex_project_targets out)
  set(targets "")
  foreach(link IN LISTS ARGN)
    if(TARGET "${link}" AND link MATCHES "^domavex")
      list(APPEND targets ${link})
    endif()
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

get_property(domavex_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
set(domavex_layers "")
foreach(target IN LISTS domavex_targets)
  get_target_property(type ${target} TYPE)
  set(places "")
  set(links "")
  set(curses "no")
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(folders ${target} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(folder IN LISTS folders)
      file(GLOB headers RELATIVE ${folder} ${folder}/*.h)
      list(APPEND places ${headers})
    endforeach()
  elseif(type MATCHES "LIBRARY$" OR type STREQUAL "EXECUTABLE")
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "^src/(.+)/[^/]+$")
        list(APPEND places ${CMAKE_MATCH_1})
      endif()
    endforeach()
    get_target_property(linked ${target} LINK_LIBRARIES)
    if(linked)
      domavex_project_targets(links ${linked})
      foreach(library IN LISTS CURSES_LIBRARIES)
        if(library IN_LIST linked)
          set(curses "yes")
        endif()
      endforeach()
    endif()
  endif()
  if(places STREQUAL "")
    continue()  # the tools', the tests' and the custom targets
  endif()
  get_target_property(passed ${target} INTERFACE_LINK_LIBRARIES)
  set(passes "")
  if(passed)
    domavex_project_targets(passes ${passed})
  endif()
  domavex_layer_field(places ${places})
  domavex_layer_field(links ${links})
  domavex_layer_field(passes ${passes})
  string(APPEND domavex_layers "${target}\t${places}\t${links}\t${passes}\t${curses}\n")
endforeach()
file(WRITE ${DOMAVEX_LAYERS_FILE} "${domavex_layers}")
