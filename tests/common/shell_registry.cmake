# Shortcuts and registry entries change the Wine prefix's global state: one at a time.
add_wine_gtest(shell_registry_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_registry_test.cpp
  LIBS common
  LOCKS registry_shell)
