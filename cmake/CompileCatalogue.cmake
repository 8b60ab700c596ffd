# cmake -DMSGMERGE=… -DMSGFMT=… -DMSGATTRIB=… -DTRANSLATION=po/LANGUAGE.po
#       -DTEMPLATE=domavex.pot -DMERGED=… -DCATALOGUE=….mo -P CompileCatalogue.cmake
#
# Merges a translation with the messages the sources mark now, so that a
# message that it lacks counts as untranslated, checks the result with
# msgfmt --check --statistics and compiles it. Any fuzzy or untranslated
# message fails, named with the place it comes from; the catalogue is then
# not written.

# msgfmt's statistics are read below: in English, whatever the locale.
set(ENV{LC_ALL} C)
unset(ENV{LANGUAGE})
execute_process(
  COMMAND ${MSGMERGE} --quiet --previous --output-file=${MERGED} ${TRANSLATION} ${TEMPLATE}
  COMMAND_ERROR_IS_FATAL ANY)

# A catalogue of an earlier, sound translation would otherwise outlive this
# one's failure.
file(REMOVE ${CATALOGUE})
get_filename_component(folder ${CATALOGUE} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(
  COMMAND ${MSGFMT} --check --statistics --output-file=${CATALOGUE}.new ${MERGED}
  RESULT_VARIABLE failed
  ERROR_VARIABLE statistics)
string(STRIP "${statistics}" statistics)
get_filename_component(name ${TRANSLATION} NAME)
if(failed)
  file(REMOVE ${CATALOGUE}.new)
  message(FATAL_ERROR "po/${name}: msgfmt --check fails:\n${statistics}")
endif()

if(statistics MATCHES "fuzzy|untranslated")
  file(REMOVE ${CATALOGUE}.new)
  execute_process(COMMAND ${MSGATTRIB} --only-fuzzy --no-obsolete ${MERGED}
                  OUTPUT_VARIABLE fuzzy)
  execute_process(COMMAND ${MSGATTRIB} --untranslated --no-obsolete ${MERGED}
                  OUTPUT_VARIABLE untranslated)
  message(NOTICE "${fuzzy}${untranslated}")
  message(FATAL_ERROR
    "po/${name}: ${statistics}\n"
    "Every message needs its translation, none of them fuzzy (those above). Bring the file "
    "up to date with cmake --build <build folder> --target update-po, translate, and "
    "remove the fuzzy marks.")
endif()
message(STATUS "po/${name}: ${statistics}")
file(RENAME ${CATALOGUE}.new ${CATALOGUE})
