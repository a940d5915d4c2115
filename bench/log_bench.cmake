# Log lines per second through CLogHelper against a bare C-runtime write-and-flush loop.
add_executable(log_bench ${CMAKE_CURRENT_LIST_DIR}/log_bench.cpp)
target_link_libraries(log_bench PRIVATE common)
