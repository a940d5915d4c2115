# clearcache_delay_load_libs(<dll>...)
# Makes a library target delayload_<dll> for each: an import library that loads that system
# DLL only when one of its functions is first called, instead of at process start: MinGW's
# delay-import libraries, made with dlltool from the toolchain's own import library (its
# names, and on i686 their stdcall decorations); the runtime's libmingwex holds the loader,
# __delayLoadHelper2. GNU ld leaves the executable's delay-import directory entry empty:
# scripts/pe-delay-imports.py finds these DLLs through the descriptors' symbols instead.
# The i686 ld drops the loading stub of a function that is only called through its import
# slot (as the system headers' dllimport declarations do), leaving the slot 0: on i686 every
# stub is named as undefined at link time, which keeps it (pe-delay-imports.py checks this).
# Made at configure time: the inputs are the toolchain's, not the project's.
function(clearcache_delay_load_libs)
  find_program(CLEARCACHE_DLLTOOL NAMES ${TOOLCHAIN_TRIPLE}-dlltool REQUIRED)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(_machine i386)
    set(_prefix "__imp__")
    set(_options --kill-at)  # imported by the plain name, linked by the decorated one
  else()
    set(_machine i386:x86-64)
    set(_prefix "__imp_")
    set(_options)
  endif()
  set(_dir "${CMAKE_BINARY_DIR}/delayload")
  file(MAKE_DIRECTORY "${_dir}")
  foreach(_dll ${ARGN})
    find_library(CLEARCACHE_IMPLIB_${_dll} NAMES lib${_dll}.a REQUIRED)
    set(_implib "${CLEARCACHE_IMPLIB_${_dll}}")
    execute_process(COMMAND "${CMAKE_NM}" -g --defined-only "${_implib}"
      OUTPUT_VARIABLE _symbols RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "cannot list ${_implib}")
    endif()
    # A function shows as its import slot "I __imp_<name>" and its thunk "T <name>" (on
    # i686 both with a leading underscore); data, which cannot be delay-loaded, as the slot
    # alone.
    string(REGEX MATCHALL " I ${_prefix}[^\n]+" _slots "${_symbols}")
    set(_def "LIBRARY ${_dll}.dll\nEXPORTS\n")
    set(_keep "")
    foreach(_slot ${_slots})
      string(REPLACE " I ${_prefix}" "" _name "${_slot}")
      if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(_thunk " T _${_name}\n")
      else()
        set(_thunk " T ${_name}\n")
      endif()
      string(FIND "${_symbols}" "${_thunk}" _at)
      if(_at GREATER -1)
        string(APPEND _def "${_name}\n")
        string(APPEND _keep "--undefined=_${_name}\n")
      endif()
    endforeach()
    file(WRITE "${_dir}/${_dll}.def" "${_def}")
    set(_lib "${_dir}/lib${_dll}_delay.a")
    # Run beside the library: dlltool names the library's symbols after the path given.
    execute_process(COMMAND "${CLEARCACHE_DLLTOOL}" -m ${_machine} ${_options}
        --input-def ${_dll}.def --dllname ${_dll}.dll --output-delaylib lib${_dll}_delay.a
      WORKING_DIRECTORY "${_dir}" RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0 OR NOT EXISTS "${_lib}")
      message(FATAL_ERROR "dlltool could not make the delay-import library of ${_dll}")
    endif()
    add_library(delayload_${_dll} INTERFACE)
    target_link_libraries(delayload_${_dll} INTERFACE "${_lib}")
    # "<dll> <library>" for the check of the executable (clearcache_delay_load_inputs).
    set_property(GLOBAL APPEND PROPERTY CLEARCACHE_DELAY_LIBRARIES "${_dll}.dll ${_lib}")
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      file(WRITE "${_dir}/${_dll}.keep" "${_keep}")
      target_link_options(delayload_${_dll} INTERFACE "LINKER:@${_dir}/${_dll}.keep")
    endif()
  endforeach()
endfunction()

# clearcache_delay_load_inputs(<executable> LIBS <libraries>)
# Writes <executable>.inputs beside it: its own objects and the given libraries' archives
# ("object <file>") and the delay-import libraries ("delay-library <dll> <file>"), from
# which scripts/pe-delay-imports.py learns which delay-loaded functions the objects call.
function(clearcache_delay_load_inputs target)
  cmake_parse_arguments(DI "" "" "LIBS" ${ARGN})
  set(_content "object $<JOIN:$<TARGET_OBJECTS:${target}>,\nobject >\n")
  foreach(_lib ${DI_LIBS})
    get_target_property(_type ${_lib} TYPE)
    if(_type STREQUAL "STATIC_LIBRARY")
      string(APPEND _content "object $<TARGET_FILE:${_lib}>\n")
    endif()
  endforeach()
  get_property(_delay GLOBAL PROPERTY CLEARCACHE_DELAY_LIBRARIES)
  foreach(_entry ${_delay})
    string(APPEND _content "delay-library ${_entry}\n")
  endforeach()
  file(GENERATE OUTPUT "$<TARGET_FILE:${target}>.inputs" CONTENT "${_content}")
endfunction()
