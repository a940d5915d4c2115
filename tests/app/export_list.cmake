# The export-list step of the build run again on copies of the headers in a folder whose
# path holds a blank, a non-ASCII letter and brackets, as a checkout's path may: the list
# must be the build's own, and the build's listing of a folder (glob_in) must find every
# copy. Included by the build, this file adds the test; the test runs it as a script
# (cmake -P) with STEP (the step's settings) and WORK (the folder to use).
if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(TARGET ClearCache)
    get_target_property(_step ClearCache CLEARCACHE_EXPORT_STEP)
    add_test(NAME app_export_list_odd_path
      COMMAND ${CMAKE_COMMAND} -DSTEP=${_step} "-DWORK=${CMAKE_CURRENT_BINARY_DIR}/export list é [1]"
              -P ${CMAKE_CURRENT_LIST_FILE})
  endif()
  return()
endif()

# WORK is emptied first: accept only the folder the build gives.
if(NOT WORK MATCHES "/export list é \\[1\\]$")
  message(FATAL_ERROR "unexpected work folder: ${WORK}")
endif()
include("${STEP}")
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/GlobIn.cmake")
file(REMOVE_RECURSE "${WORK}")
set(_args)
foreach(_dir IN LISTS EXPORT_HEADER_DIRS)
  get_filename_component(_name "${_dir}" NAME)
  set(_copy "${WORK}/${_name} headers")
  file(COPY "${_dir}/" DESTINATION "${_copy}" FILES_MATCHING PATTERN "*.h")
  glob_in(_headers "${_dir}" "*.h")
  glob_in(_copies "${_copy}" "*.h")
  list(LENGTH _headers _made)
  list(LENGTH _copies _found)
  if(NOT _found EQUAL _made)
    message(FATAL_ERROR "glob_in found ${_found} of the ${_made} headers in \"${_copy}\"")
  endif()
  list(APPEND _args --headers "${_copy}")
endforeach()
execute_process(
  COMMAND "${EXPORT_PERL}" "${EXPORT_SCRIPT}" --nm "${EXPORT_NM}" --out "${WORK}/exports.def"
          ${_args} ${EXPORT_OPTIONS} ${EXPORT_ARCHIVES}
  RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "the export-list step failed at \"${WORK}\" (${_rc})")
endif()
file(READ "${EXPORT_DEF}" _expected)
file(READ "${WORK}/exports.def" _actual)
if(NOT _actual STREQUAL _expected)
  message(FATAL_ERROR "the export list made at \"${WORK}\" differs from the build's ${EXPORT_DEF}")
endif()
string(REGEX MATCHALL "\n" _lines "${_actual}")
list(LENGTH _lines _count)
math(EXPR _count "${_count} - 1")
message(STATUS "the export list made at \"${WORK}\" is the build's (${_count} names)")
