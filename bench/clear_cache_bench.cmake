# Cache clearing: the worker (count, delete, one message per file) against a bare
# FindFirstFileW/DeleteFileW loop over an identical tree.
add_executable(clear_cache_bench ${CMAKE_CURRENT_LIST_DIR}/clear_cache_bench.cpp)
target_link_options(clear_cache_bench PRIVATE -municode)
target_link_libraries(clear_cache_bench PRIVATE app common uikit httpkit)
