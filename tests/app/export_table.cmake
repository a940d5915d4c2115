# A program that links against ClearCache.exe's import library and calls into it: the
# executable is loaded as the program's library, so a copy goes beside the program. The
# same program reads that copy's manifest.
if(TARGET ClearCache)
  add_wine_gtest(export_table_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/export_table_test.cpp ${CMAKE_CURRENT_LIST_DIR}/manifest_test.cpp
    LIBS ClearCache ole32)
  add_custom_command(TARGET export_table_tests POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:ClearCache>
            $<TARGET_FILE_DIR:export_table_tests>)
endif()
