add_wine_gtest(sync_primitives_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/sync_primitives_test.cpp LIBS common)
add_wine_gtest(file_operations_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_operations_test.cpp LIBS common)
add_wine_gtest(file_log_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_log_test.cpp LIBS common)
