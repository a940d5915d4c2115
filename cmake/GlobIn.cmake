# glob_in(<variable> <folder> <pattern>): the files of folder whose names match pattern
# ("*.cpp"), looked at again on each build. The folder's path is taken as it is: its
# characters that a pattern reads ("[", "]", "*", "?") are escaped.
function(glob_in variable folder pattern)
  string(REGEX REPLACE "([][*?])" "[\\1]" _literal "${folder}")
  if(CMAKE_SCRIPT_MODE_FILE)
    file(GLOB _files "${_literal}/${pattern}")
  else()
    file(GLOB _files CONFIGURE_DEPENDS "${_literal}/${pattern}")
  endif()
  set(${variable} ${_files} PARENT_SCOPE)
endfunction()
