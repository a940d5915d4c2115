add_wine_gtest(harness_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/harness_test.cpp)
