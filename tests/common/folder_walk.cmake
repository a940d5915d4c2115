# The one folder walk: the walker itself and the file operations that walk, by any
# spelling of a folder, on drives and shares of the tests' own, and on deep trees.
add_wine_gtest(folder_walk_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/folder_walk_test.cpp LIBS common TIMEOUT 300)
add_wine_gtest(deep_tree_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/deep_tree_test.cpp LIBS common TIMEOUT 900)
