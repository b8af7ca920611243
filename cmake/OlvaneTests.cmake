# Test registration: every tests/**/tst_<name>.cpp is one QtTest executable and one CTest test, found
# by glob, so a new test file or test folder needs no list to be edited.

# olvane_test_name(<out-var> <path of a tst_*.cpp relative to tests/>)
# The CTest name of a test file: its folder with "/" turned into "_", a slash, and the file's stem
# without "tst_" (pages/overview/tst_overview.cpp gives pages_overview/overview).
function(olvane_test_name out path)
  get_filename_component(folder "${path}" DIRECTORY)
  get_filename_component(stem "${path}" NAME_WE)
  string(REPLACE "/" "_" prefix "${folder}")
  string(REGEX REPLACE "^tst_" "" stem "${stem}")
  set(${out} "${prefix}/${stem}" PARENT_SCOPE)
endfunction()

# The registration check (CheckTestsRegistered.cmake) runs in script mode and needs only the naming.
if(CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

# olvane_library_for_tests(<out-var> <folder relative to tests/>)
# The library a test folder tests: olvane_<folder> with "/" as "_", or that of the nearest parent
# folder that has one (tests/app/dashboard tests olvane_app, tests/pages/overview olvane_pages_overview).
function(olvane_library_for_tests out folder)
  set(candidate "${folder}")
  while(candidate)
    string(REPLACE "/" "_" name "${candidate}")
    if(TARGET olvane_${name})
      set(${out} olvane_${name} PARENT_SCOPE)
      return()
    endif()
    get_filename_component(candidate "${candidate}" DIRECTORY)
  endwhile()
  message(FATAL_ERROR "tests/${folder}: there is no library olvane_<folder> for these tests; a test folder "
                      "mirrors the folder of its sources under src/")
endfunction()

# olvane_add_all_tests()
# Registers every tst_*.cpp below the calling folder. tests/<folder>/tst_<name>.cpp becomes the
# executable test_<folder>_<name>, linked with the test support library and the folder's library,
# and the CTest test <folder>/<name>, labelled with its top folder (ctest -L pages). Options for
# single tests are set after this call in the same folder, for example
#   set_property(TEST engine/servermanager APPEND PROPERTY ENVIRONMENT NAME=value)
function(olvane_add_all_tests)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  list(SORT sources)
  foreach(path ${sources})
    get_filename_component(folder ${path} DIRECTORY)
    if(NOT folder)
      message(FATAL_ERROR "tests/${path}: a test lives in the folder that mirrors its sources under src/")
    endif()
    # Such a file would look as if it configured the tests next to it, but nothing reads it.
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      message(FATAL_ERROR "tests/${folder}/CMakeLists.txt is not read: tests are registered by tests/CMakeLists.txt, "
                          "which also holds the options of single tests; remove the file")
    endif()
    olvane_library_for_tests(library ${folder})
    olvane_test_name(name ${path})
    string(REPLACE "/" "_" target "test_${name}")
    string(REGEX REPLACE "/.*" "" layer "${folder}")

    add_executable(${target} ${path})
    target_link_libraries(${target} PRIVATE olvane_test_support Qt6::Test ${library})
    # Built into and run from its folder's mirror in the build tree.
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${folder})
    add_test(NAME ${name} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${folder})
    set_tests_properties(${name} PROPERTIES
      TIMEOUT 300
      LABELS ${layer}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;OLVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR};OLVANE_BUILD_DIR=${PROJECT_BINARY_DIR};ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1")
  endforeach()
endfunction()
