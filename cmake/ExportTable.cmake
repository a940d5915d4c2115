# clearcache_export_table(<executable> LIBS <libraries> [NAMESPACES <names>]
#                         [EXCLUDE <class names>])
# Makes the executable export the classes of the given project libraries (every class
# or struct declared in a header of their folders, less EXCLUDE) and the free functions
# of NAMESPACES, under GCC's own decoration, and gives it an import library that other
# programs can link against. The libraries are linked whole, so everything they define
# is there to export. Header-only libraries take part through what the others
# instantiate of them.
set(CLEARCACHE_EXPORT_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/../scripts/gen-export-def.pl")

function(clearcache_export_table target)
  cmake_parse_arguments(ET "" "" "LIBS;NAMESPACES;EXCLUDE" ${ARGN})
  find_program(CLEARCACHE_PERL perl REQUIRED)

  set(_header_dirs)
  set(_options)
  set(_archives)
  set(_headers)
  foreach(_lib ${ET_LIBS})
    get_target_property(_dir ${_lib} SOURCE_DIR)
    list(APPEND _header_dirs "${_dir}")
    glob_in(_h "${_dir}" "*.h")
    list(APPEND _headers ${_h})
    get_target_property(_type ${_lib} TYPE)
    if(_type STREQUAL "STATIC_LIBRARY")
      list(APPEND _archives "$<TARGET_FILE:${_lib}>")
      target_link_options(${target} PRIVATE
        "LINKER:--whole-archive" "$<TARGET_FILE:${_lib}>" "LINKER:--no-whole-archive")
    endif()
  endforeach()
  foreach(_ns ${ET_NAMESPACES})
    list(APPEND _options --namespace ${_ns})
  endforeach()
  foreach(_ex ${ET_EXCLUDE})
    list(APPEND _options --exclude ${_ex})
  endforeach()
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    list(APPEND _options --underscore)
  endif()
  set(_args)
  foreach(_dir ${_header_dirs})
    list(APPEND _args --headers "${_dir}")
  endforeach()

  set(_def "${CMAKE_CURRENT_BINARY_DIR}/${target}-exports.def")
  add_custom_command(OUTPUT "${_def}"
    COMMAND "${CLEARCACHE_PERL}" "${CLEARCACHE_EXPORT_SCRIPT}" --nm "${CMAKE_NM}"
            --out "${_def}" ${_args} ${_options} ${_archives}
    DEPENDS ${_archives} ${_headers} "${CLEARCACHE_EXPORT_SCRIPT}"
    COMMENT "Export table of ${target}"
    VERBATIM)
  # A .def source is handed to the linker as the module definition.
  target_sources(${target} PRIVATE "${_def}")
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)

  # The step as a script of settings (CLEARCACHE_EXPORT_STEP), so that a test can run it
  # again on the headers elsewhere.
  set(_step "${CMAKE_CURRENT_BINARY_DIR}/${target}-exports-step.cmake")
  file(GENERATE OUTPUT "${_step}" CONTENT
"set(EXPORT_PERL [==[${CLEARCACHE_PERL}]==])
set(EXPORT_SCRIPT [==[${CLEARCACHE_EXPORT_SCRIPT}]==])
set(EXPORT_NM [==[${CMAKE_NM}]==])
set(EXPORT_HEADER_DIRS [==[${_header_dirs}]==])
set(EXPORT_OPTIONS [==[${_options}]==])
set(EXPORT_ARCHIVES [==[${_archives}]==])
set(EXPORT_DEF [==[${_def}]==])
")
  set_target_properties(${target} PROPERTIES CLEARCACHE_EXPORT_STEP "${_step}")
endfunction()
