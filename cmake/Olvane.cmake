# Shared build rules: warnings, sanitizers, one static library per layer; tests in OlvaneTests.cmake.

if(OLVANE_ENTERPRISE)
  set(OLVANE_APP_ID "org.olvane.desktop.enterprise")
else()
  set(OLVANE_APP_ID "org.olvane.desktop")
endif()

# Release builds at -O2, as distributions build packages, rather than CMake's default -O3: a
# quarter less compile time, and the benchmarks measure what users run.
string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")

add_library(olvane_options INTERFACE)
# -pthread everywhere, as the libraries that bring GLib add it: one set of flags lets sources share a
# precompiled header.
target_compile_options(olvane_options INTERFACE -Wall -Wextra -pthread)
target_compile_definitions(olvane_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_NO_URL_CAST_FROM_STRING
  OLVANE_APP_ID="${OLVANE_APP_ID}")
# mold links the many test executables an order of magnitude faster than the default linker; used
# where it is installed (scripts/setup installs it).
find_program(OLVANE_MOLD mold)
if(OLVANE_MOLD)
  target_link_options(olvane_options INTERFACE -fuse-ld=mold)
endif()

# A compiler cache where one is installed (scripts/setup installs ccache). The base directory is the
# source tree and the working directory is left out of the key, so a fresh clone elsewhere (CI's)
# still finds what this tree compiled. A launcher set by the caller is kept.
find_program(OLVANE_CCACHE ccache)
if(OLVANE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=include_file_ctime,include_file_mtime,pch_defines,time_macros ${OLVANE_CCACHE})
endif()
# Qt's test library defines the absolute build and source folders of every target that links it,
# which no cache can share with another clone; the tests find their files through OLVANE_SOURCE_DIR.
set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB)

if(OLVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "OLVANE_FUZZ needs clang (for example -DCMAKE_CXX_COMPILER=clang++-14)")
  endif()
  # Coverage for libFuzzer in every library; the harnesses link the fuzzer itself. Clang 14 cannot
  # emit coroutines with both coverage and the "function" check ("cannot represent a difference
  # across sections"), so that one check is left out.
  target_compile_options(olvane_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
                         -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(olvane_options INTERFACE -fsanitize=address,undefined)
elseif(OLVANE_SANITIZE)
  target_compile_options(olvane_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(olvane_options INTERFACE -fsanitize=address,undefined)
  # Line tables are what the sanitizers' reports need. Full debug information, copied into each
  # of two hundred test executables (half a gigabyte apiece), filled the disk and slowed every link;
  # a debugger's view of variables is for a Debug build without sanitizers.
  target_compile_options(olvane_options INTERFACE $<$<CONFIG:Debug>:-g1>)
endif()

# olvane_add_layer(<name> DEPS <targets...>)
# Builds every source below the calling folder into the static library olvane_<name>.
function(olvane_add_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    add_library(olvane_${name} STATIC ${sources})
    # Moc must run again when the glob finds a new header: under Ninja, autogen only reruns when
    # a file it read before changes, so a changed list drops its timestamp.
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/olvane_${name}_sources.txt)
    set(previous "")
    if(EXISTS ${list_file})
      file(READ ${list_file} previous)
    endif()
    if(NOT previous STREQUAL "${sources}")
      file(WRITE ${list_file} "${sources}")
      file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/olvane_${name}_autogen/timestamp)
    endif()
    target_include_directories(olvane_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(olvane_${name} PUBLIC olvane_options ${ARG_DEPS})
  else()
    # A layer that has no sources yet still lets its dependants link.
    add_library(olvane_${name} INTERFACE)
    target_include_directories(olvane_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(olvane_${name} INTERFACE olvane_options ${ARG_DEPS})
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/OlvaneTests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/OlvanePch.cmake)
