# Third-party libraries: Debian's MinGW zlib, Debian's stb headers, jsoncpp built by
# scripts/setup.sh from Debian's source package, GoogleTest from Debian's sources.

set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

find_path(STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(stb INTERFACE)
target_include_directories(stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})

set(_jsoncpp_prefix "${CLEARCACHE_DEPS_DIR}/jsoncpp-${TOOLCHAIN_TRIPLE}")
if(NOT EXISTS "${_jsoncpp_prefix}/lib/libjsoncpp.a")
  message(FATAL_ERROR "jsoncpp for ${TOOLCHAIN_TRIPLE} is missing: run scripts/setup.sh")
endif()
add_library(jsoncpp STATIC IMPORTED GLOBAL)
set_target_properties(jsoncpp PROPERTIES
  IMPORTED_LOCATION "${_jsoncpp_prefix}/lib/libjsoncpp.a"
  INTERFACE_INCLUDE_DIRECTORIES "${_jsoncpp_prefix}/include"
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${_jsoncpp_prefix}/include")
