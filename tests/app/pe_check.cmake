# The 64-bit executable's imports, delay-loading code and manifest, and the check's refusal
# of broken copies of it (scripts/test.sh runs the same on the 32-bit product).
if(TARGET ClearCache)
  add_test(NAME app_pe_check
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-pe.sh --self-test $<TARGET_FILE:ClearCache> x86-64)
endif()
