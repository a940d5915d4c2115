# The eight language files, packed into the archive that the executable carries as
# resource 136 of type ZIPRES.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(CLEARCACHE_LANGUAGE_FILES
  ${CMAKE_CURRENT_LIST_DIR}/lan_cn.xml
  ${CMAKE_CURRENT_LIST_DIR}/lan_de.xml
  ${CMAKE_CURRENT_LIST_DIR}/lan_en.xml
  ${CMAKE_CURRENT_LIST_DIR}/lan_es.xml
  ${CMAKE_CURRENT_LIST_DIR}/lan_fr.xml
  ${CMAKE_CURRENT_LIST_DIR}/lan_pl.xml
  ${CMAKE_CURRENT_LIST_DIR}/lan_pt.xml
  ${CMAKE_CURRENT_LIST_DIR}/lan_tc.xml
  CACHE INTERNAL "")
set(CLEARCACHE_LANGUAGE_ZIP ${CLEARCACHE_RES_DIR}/lang.zip CACHE INTERNAL "")

add_custom_command(OUTPUT ${CLEARCACHE_LANGUAGE_ZIP}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/make_lang_zip.py
          ${CLEARCACHE_LANGUAGE_ZIP} ${CLEARCACHE_LANGUAGE_FILES}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make_lang_zip.py ${CLEARCACHE_LANGUAGE_FILES}
  COMMENT "Packing the language files"
  VERBATIM)
add_custom_target(language_zip ALL DEPENDS ${CLEARCACHE_LANGUAGE_ZIP})

clearcache_add_rc(${CMAKE_CURRENT_LIST_DIR}/lang.rc DEPENDS ${CLEARCACHE_LANGUAGE_ZIP})
