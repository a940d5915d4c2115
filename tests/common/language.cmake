# Text conversion, the language manager and the language files.

# language_locale_tests(<target> TIMEOUT <s> LOCALES <ll_CC>...): every case of the
# target once more per display language (LC_ALL in the Wine process's environment).
function(language_locale_tests target)
  cmake_parse_arguments(LL "" "TIMEOUT" "LOCALES" ${ARGN})
  foreach(_locale ${LL_LOCALES})
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      TEST_PREFIX "${_locale}."
      PROPERTIES TIMEOUT ${LL_TIMEOUT} ENVIRONMENT "LC_ALL=${_locale}.UTF-8")
  endforeach()
endfunction()

# Conversions through the ANSI code page of Western Europe (1252) and of China (936).
add_executable(conversion_tests ${CMAKE_CURRENT_LIST_DIR}/conversion_test.cpp)
target_link_libraries(conversion_tests PRIVATE common gtest_main gtest)
language_locale_tests(conversion_tests TIMEOUT 60 LOCALES en_US zh_CN)

# The eight language files as the executable carries them.
add_wine_gtest(language_file_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/language_file_test.cpp
  LIBS common)
clearcache_embed_resources(language_file_tests)

add_wine_gtest(language_manager_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/language_manager_test.cpp
  LIBS common)
clearcache_embed_resources(language_manager_tests)

# The choice at start-up: a probe copied into a folder per case with its configuration
# file, run under each display language.
add_executable(language_probe ${CMAKE_CURRENT_LIST_DIR}/language_probe.cpp)
target_link_libraries(language_probe PRIVATE common)
target_link_options(language_probe PRIVATE -municode)
clearcache_embed_resources(language_probe)

add_executable(language_init_tests ${CMAKE_CURRENT_LIST_DIR}/language_init_test.cpp)
target_link_libraries(language_init_tests PRIVATE common gtest_main gtest)
add_dependencies(language_init_tests language_probe)
language_locale_tests(language_init_tests TIMEOUT 180
  LOCALES en_US de_DE fr_FR zh_CN zh_TW ja_JP)
