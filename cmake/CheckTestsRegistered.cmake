# Fails when a tests/**/tst_*.cpp file is not a registered CTest test of the build folder.
#   cmake -DSOURCE_DIR=<repository> -DBUILD_DIR=<build folder> -DCTEST_COMMAND=<ctest> -P CheckTestsRegistered.cmake
# CTest itself is asked what is registered, so a folder that the registration misses is caught too.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/OlvaneTests.cmake)

execute_process(COMMAND ${CTEST_COMMAND} --test-dir ${BUILD_DIR} --show-only=json-v1
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ctest could not list the tests of ${BUILD_DIR}: ${errors}")
endif()

set(registered "")
string(JSON count LENGTH "${listing}" tests)
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name GET "${listing}" tests ${i} name)
    list(APPEND registered "${name}")
  endforeach()
endif()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/tests ${SOURCE_DIR}/tests/tst_*.cpp)
set(missing "")
foreach(path ${sources})
  olvane_test_name(name ${path})
  if(NOT name IN_LIST registered)
    list(APPEND missing "tests/${path} (no test ${name})")
  endif()
endforeach()

if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "Test files that are not registered tests (a build reconfigures and picks up new files):\n  ${text}")
endif()
list(LENGTH sources total)
message(STATUS "All ${total} test files are registered tests")
