# The worker-thread base, process search and termination, program location.

# Stand-in process: copied under the client's names, or holding files open.
add_executable(client_stub ${CMAKE_CURRENT_LIST_DIR}/client_stub.cpp)
target_link_options(client_stub PRIVATE -municode)
add_executable(location_probe ${CMAKE_CURRENT_LIST_DIR}/location_probe.cpp)
target_link_libraries(location_probe PRIVATE common)
target_link_options(location_probe PRIVATE -municode)

add_wine_gtest(thread_base_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/thread_base_test.cpp
  LIBS common)

add_wine_gtest(process_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/process_test.cpp
  LIBS common
  LOCKS client_processes)
add_dependencies(process_tests client_stub)

# The first snapshot entry, in a Wine server of its own (see first_entry.sh).
add_executable(first_entry_probe ${CMAKE_CURRENT_LIST_DIR}/first_entry_probe.cpp)
target_link_libraries(first_entry_probe PRIVATE common)
target_link_options(first_entry_probe PRIVATE -municode)
add_test(NAME ProcessTest.KillTerminatesTheFirstSnapshotEntryToo
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/first_entry.sh
    $<TARGET_FILE:first_entry_probe> ${CMAKE_CURRENT_BINARY_DIR}/first_entry)
set_tests_properties(ProcessTest.KillTerminatesTheFirstSnapshotEntryToo PROPERTIES
  ENVIRONMENT "WINEPREFIX=${WINE_PREFIX}"
  TIMEOUT 240)

add_wine_gtest(program_location_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_location_test.cpp
  LIBS common)
add_dependencies(program_location_tests location_probe)
