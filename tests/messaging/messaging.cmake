add_wine_gtest(messaging_packet_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/packet_test.cpp
  LIBS messaging)
# Wine 8's server has crashed while many of these socket tests ran at once (in its
# asynchronous I/O completion); one at a time they are as thorough and Wine stays up.
add_wine_gtest(messaging_connection_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/connection_test.cpp
  LIBS messaging
  LOCKS loopback_sockets
  TIMEOUT 180)
add_wine_gtest(messaging_manager_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/manager_test.cpp
  LIBS messaging
  LOCKS loopback_sockets
  TIMEOUT 180)
add_wine_gtest(messaging_stream_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_test.cpp
  LIBS messaging)
