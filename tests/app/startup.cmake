# The utility out of process, as a user runs it: silent exits, the centred window, a real
# click on "Clear" (xdotool), screenshots in each language, the exit code after WM_CLOSE.
add_executable(startup_probe ${CMAKE_CURRENT_LIST_DIR}/startup_probe.cpp)
target_link_options(startup_probe PRIVATE -municode)
target_link_libraries(startup_probe PRIVATE user32 gdi32)
if(TARGET ClearCache)
  add_dependencies(startup_probe ClearCache)
  add_test(NAME app_startup_e2e
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/startup_e2e.py
      $<TARGET_FILE:ClearCache> $<TARGET_FILE:startup_probe>
      ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${CMAKE_CURRENT_BINARY_DIR}/screenshots)
  set_tests_properties(app_startup_e2e PROPERTIES
    ENVIRONMENT "WINEPREFIX=${WINE_PREFIX}"
    RESOURCE_LOCK "display;client_processes"
    SKIP_RETURN_CODE 77
    TIMEOUT 420)
endif()
