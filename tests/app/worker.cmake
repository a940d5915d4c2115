# The cache-clearing worker out of process: a probe program started from a temporary
# folder with its own Cache, and helper processes holding files or named as the client.
add_executable(worker_probe ${CMAKE_CURRENT_LIST_DIR}/worker_probe.cpp)
target_link_libraries(worker_probe PRIVATE app common uikit httpkit)
target_link_options(worker_probe PRIVATE -municode)

add_wine_gtest(worker_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/worker_test.cpp
  LIBS app common uikit httpkit
  LOCKS client_processes
  TIMEOUT 300)
add_dependencies(worker_tests worker_probe client_stub)
