# The message catalogues. The texts the sources mark (the literal argument
# of Translated, TranslatedFormat or ForTranslation, the first two of
# TranslatedCount and TranslatedCountFormat) are extracted by
# xgettext into po/domavex.pot in the build folder; each translation
# po/LANGUAGE.po is merged with it there (the tree's file is left alone),
# checked by msgfmt, and compiled into locale/LANGUAGE/LC_MESSAGES/domavex.mo: the layout the
# programs look in beside themselves, and that the install copies to
# share/locale. A message without its translation, or with a translation
# marked fuzzy, fails the build. Without the gettext tools the configure
# stops; with DOMAVEX_GETTEXT off the programs are built without catalogues
# and speak English.
#
# cmake --build BUILD --target update-po brings po/*.po up to date with
# the sources: new texts untranslated, changed ones fuzzy with their old
# translation, for a translator to finish.

if(NOT DOMAVEX_GETTEXT)
  message(STATUS "DOMAVEX_GETTEXT is off: the programs are built without their message "
                 "catalogues and speak English only")
  return()
endif()
if(NOT GETTEXT_FOUND OR NOT GETTEXT_XGETTEXT_EXECUTABLE OR NOT GETTEXT_MSGATTRIB_EXECUTABLE)
  message(FATAL_ERROR "gettext's tools (msgfmt, msgmerge, xgettext, msgattrib; Debian package "
                      "gettext) are needed for the message catalogues; configure with "
                      "-DDOMAVEX_GETTEXT=OFF to build without them, in English only")
endif()

# The translations, po/LANGUAGE.po, one per language.
set(DOMAVEX_LANGUAGES de)
# The marks stand in the libraries' and programs' sources.
set(DOMAVEX_MARKED_SOURCES "")
foreach(target domavex_text domavex_files domavex_messages domavex_format domavex_form_session
               domavex_zul domavex zul)
  get_target_property(sources ${target} SOURCES)
  list(APPEND DOMAVEX_MARKED_SOURCES ${sources})
endforeach()
list(SORT DOMAVEX_MARKED_SOURCES)

set(DOMAVEX_TEMPLATE ${CMAKE_BINARY_DIR}/po/${PROJECT_NAME}.pot)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/po)
add_custom_command(
  OUTPUT ${DOMAVEX_TEMPLATE}
  COMMAND ${GETTEXT_XGETTEXT_EXECUTABLE} --language=C++ --from-code=UTF-8
          --keyword= --keyword=Translated --keyword=TranslatedFormat --keyword=ForTranslation
          --keyword=TranslatedCount:1,2 --keyword=TranslatedCountFormat:1,2
          --flag=Translated:1:no-c-format --flag=ForTranslation:1:no-c-format
          --flag=TranslatedFormat:1:c-format --flag=TranslatedCount:1:no-c-format
          --flag=TranslatedCount:2:no-c-format --flag=TranslatedCountFormat:1:c-format
          --flag=TranslatedCountFormat:2:c-format
          --add-comments=TRANSLATORS: --add-location=file --sort-by-file
          --package-name=${PROJECT_NAME} --package-version=${PROJECT_VERSION}
          --msgid-bugs-address=domavex@example.org
          --output=${DOMAVEX_TEMPLATE} ${DOMAVEX_MARKED_SOURCES}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  DEPENDS ${DOMAVEX_MARKED_SOURCES}
  COMMENT "Extracting the marked messages")

set(DOMAVEX_CATALOGUES "")
foreach(language ${DOMAVEX_LANGUAGES})
  set(translation ${PROJECT_SOURCE_DIR}/po/${language}.po)
  set(catalogue ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES/${PROJECT_NAME}.mo)
  add_custom_command(
    OUTPUT ${catalogue}
    COMMAND ${CMAKE_COMMAND} -DMSGMERGE=${GETTEXT_MSGMERGE_EXECUTABLE}
            -DMSGFMT=${GETTEXT_MSGFMT_EXECUTABLE} -DMSGATTRIB=${GETTEXT_MSGATTRIB_EXECUTABLE}
            -DTRANSLATION=${translation} -DTEMPLATE=${DOMAVEX_TEMPLATE}
            -DMERGED=${CMAKE_BINARY_DIR}/po/${language}.po -DCATALOGUE=${catalogue}
            -P ${PROJECT_SOURCE_DIR}/cmake/CompileCatalogue.cmake
    DEPENDS ${translation} ${DOMAVEX_TEMPLATE} ${PROJECT_SOURCE_DIR}/cmake/CompileCatalogue.cmake
    COMMENT "Checking and compiling the catalogue po/${language}.po")
  list(APPEND DOMAVEX_CATALOGUES ${catalogue})
endforeach()
add_custom_target(catalogues ALL DEPENDS ${DOMAVEX_TEMPLATE} ${DOMAVEX_CATALOGUES})

set(update_commands "")
foreach(language ${DOMAVEX_LANGUAGES})
  list(APPEND update_commands COMMAND ${GETTEXT_MSGMERGE_EXECUTABLE} --quiet --update
       --backup=none --previous ${PROJECT_SOURCE_DIR}/po/${language}.po ${DOMAVEX_TEMPLATE})
endforeach()
add_custom_target(update-po ${update_commands}
  DEPENDS ${DOMAVEX_TEMPLATE}
  COMMENT "Bringing po/*.po up to date with the marked messages")
