# The test helpers' host links, drive letters and shares at paths beyond plain ASCII.
add_wine_gtest(host_links_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_links_test.cpp LIBS common)
