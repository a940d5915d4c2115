add_wine_gtest(messaging_packet_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/packet_test.cpp
  LIBS messaging)
add_wine_gtest(messaging_connection_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/connection_test.cpp
  LIBS messaging
  TIMEOUT 180)
add_wine_gtest(messaging_manager_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/manager_test.cpp
  LIBS messaging
  TIMEOUT 180)
