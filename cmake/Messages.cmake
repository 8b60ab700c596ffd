# The message catalogues. The texts the sources mark (the literal argument
# of Translated, TranslatedFormat or ForTranslation) are extracted by
# xgettext into po/domavex.pot in the build folder; each translation
# po/LANGUAGE.po is merged with it there (the tree's file is left alone),
# checked by msgfmt, and compiled into locale/LANGUAGE/LC_MESSAGES/domavex.mo: the layout the
# programs look in beside themselves, and that the install copies to
# share/locale. A message without its translation, or with a translation
# marked fuzzy, fails the build. Without the gettext tools the programs are
# built without catalogues and speak English.
#
# cmake --build BUILD --target update-po brings po/*.po up to date with
# the sources: new texts untranslated, changed ones fuzzy with their old
# translation, for a translator to finish.

foreach(tool msgfmt msgmerge xgettext msgattrib)
  find_program(DOMAVEX_PROGRAM_${tool} ${tool})
  if(NOT DOMAVEX_PROGRAM_${tool})
    message(STATUS "${tool} not found (package gettext): the programs are built "
                   "without their message catalogues and speak English only")
    return()
  endif()
endforeach()

file(GLOB DOMAVEX_TRANSLATIONS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/po/*.po)
file(GLOB_RECURSE DOMAVEX_MARKED_SOURCES CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
list(SORT DOMAVEX_MARKED_SOURCES)

set(DOMAVEX_TEMPLATE ${CMAKE_BINARY_DIR}/po/${PROJECT_NAME}.pot)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/po)
add_custom_command(
  OUTPUT ${DOMAVEX_TEMPLATE}
  COMMAND ${DOMAVEX_PROGRAM_xgettext} --language=C++ --from-code=UTF-8
          --keyword= --keyword=Translated --keyword=TranslatedFormat --keyword=ForTranslation
          --flag=Translated:1:no-c-format --flag=ForTranslation:1:no-c-format
          --flag=TranslatedFormat:1:c-format
          --add-comments=TRANSLATORS: --add-location=file --sort-by-file
          --package-name=${PROJECT_NAME} --package-version=${PROJECT_VERSION}
          --msgid-bugs-address=domavex@example.org
          --output=${DOMAVEX_TEMPLATE} ${DOMAVEX_MARKED_SOURCES}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  DEPENDS ${DOMAVEX_MARKED_SOURCES}
  COMMENT "Extracting the marked messages")

set(DOMAVEX_CATALOGUES "")
set(DOMAVEX_LANGUAGES "")
foreach(translation ${DOMAVEX_TRANSLATIONS})
  get_filename_component(language ${translation} NAME_WE)
  set(catalogue ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES/${PROJECT_NAME}.mo)
  add_custom_command(
    OUTPUT ${catalogue}
    COMMAND ${CMAKE_COMMAND} -DMSGMERGE=${DOMAVEX_PROGRAM_msgmerge}
            -DMSGFMT=${DOMAVEX_PROGRAM_msgfmt} -DMSGATTRIB=${DOMAVEX_PROGRAM_msgattrib}
            -DTRANSLATION=${translation} -DTEMPLATE=${DOMAVEX_TEMPLATE}
            -DMERGED=${CMAKE_BINARY_DIR}/po/${language}.po -DCATALOGUE=${catalogue}
            -P ${PROJECT_SOURCE_DIR}/cmake/CompileCatalogue.cmake
    DEPENDS ${translation} ${DOMAVEX_TEMPLATE} ${PROJECT_SOURCE_DIR}/cmake/CompileCatalogue.cmake
    COMMENT "Checking and compiling the catalogue po/${language}.po")
  list(APPEND DOMAVEX_CATALOGUES ${catalogue})
  list(APPEND DOMAVEX_LANGUAGES ${language})
endforeach()
add_custom_target(catalogues ALL DEPENDS ${DOMAVEX_TEMPLATE} ${DOMAVEX_CATALOGUES})

set(update_commands "")
foreach(translation ${DOMAVEX_TRANSLATIONS})
  list(APPEND update_commands COMMAND ${DOMAVEX_PROGRAM_msgmerge} --quiet --update
       --backup=none --previous ${translation} ${DOMAVEX_TEMPLATE})
endforeach()
add_custom_target(update-po ${update_commands}
  DEPENDS ${DOMAVEX_TEMPLATE}
  COMMENT "Bringing po/*.po up to date with the marked messages")
