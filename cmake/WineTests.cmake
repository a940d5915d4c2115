# Test executables are Windows programs: CTest runs them through 64-bit Wine in a
# prefix of the build's own (scripts/wine-run.sh creates it on first use).

set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest's own warnings are not ours to fix.
foreach(_t gtest gtest_main)
  target_compile_options(${_t} PRIVATE -w)
endforeach()

include(GoogleTest)

set(WINE_PREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix the tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR
    "env;WINEPREFIX=${WINE_PREFIX};${CMAKE_SOURCE_DIR}/scripts/wine-run.sh")

# add_wine_gtest(<name> SOURCES <files> [LIBS <targets>] [TIMEOUT <seconds>]
#                [LOCKS <names>] [SERIAL])
# A GoogleTest executable whose cases CTest lists one by one before running them.
# Cases that must not overlap with others (they terminate processes by name, hold the
# display's focus, ...) name a shared LOCK; SERIAL runs them alone.
function(add_wine_gtest name)
  cmake_parse_arguments(WT "SERIAL" "TIMEOUT" "SOURCES;LIBS;LOCKS" ${ARGN})
  if(NOT WT_TIMEOUT)
    set(WT_TIMEOUT 120)
  endif()
  add_executable(${name} ${WT_SOURCES})
  target_link_libraries(${name} PRIVATE ${WT_LIBS} gtest_main gtest)
  set(_props TIMEOUT ${WT_TIMEOUT})
  if(WT_SERIAL)
    list(APPEND _props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${_props})
  if(WT_LOCKS)
    # A list cannot pass through gtest_discover_tests' PROPERTIES, so the locks are set
    # on the discovered cases by a script that CTest includes after the discovery.
    set(_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_locks.cmake")
    file(WRITE "${_script}"
      "if(${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES RESOURCE_LOCK \"${WT_LOCKS}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_script}")
  endif()
endfunction()
