# The main window in process: the real skin and language files embedded in the test.
add_wine_gtest(app_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  LIBS app common uikit httpkit
  # Its windows take no real input, but "Clear" ends the client-named processes.
  LOCKS display client_processes
  TIMEOUT 120)
clearcache_embed_resources(app_window_tests)
# A folder of its own: the worker that "Clear" starts clears the Cache beside the executable.
set_target_properties(app_window_tests PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/app_window)

# The start-up when the system refuses the window.
add_wine_gtest(app_startup_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp
  LIBS app common uikit httpkit
  TIMEOUT 60)
clearcache_embed_resources(app_startup_tests)
