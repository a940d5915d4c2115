# The UI kit: its resource side (language files, archive) and its window side.
add_wine_gtest(uikit_resource_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/resource_test.cpp
  LIBS uikit)

# The window side on the real skin; its windows take the display's focus.
add_wine_gtest(uikit_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  LIBS uikit comctl32
  LOCKS display)
clearcache_embed_resources(uikit_window_tests)

# A skin that cannot be loaded, seen from outside: the probe carries no resources.
add_executable(uikit_skin_failure_probe ${CMAKE_CURRENT_LIST_DIR}/skin_failure_probe.cpp)
target_link_libraries(uikit_skin_failure_probe PRIVATE uikit)
add_wine_gtest(uikit_skin_failure_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/skin_failure_test.cpp
  LOCKS display)
add_dependencies(uikit_skin_failure_tests uikit_skin_failure_probe)
