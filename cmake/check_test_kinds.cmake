# Fails unless every test of the build carries exactly one of the kinds of cmake/test_kinds.cmake.
#   cmake -DCTEST=... -DBINARY_DIR=... -P check_test_kinds.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/test_kinds.cmake)

# Returns in out the number of tests that ctest lists with the extra arguments.
function(count_tests out)
  execute_process(COMMAND ${CTEST} -N ${ARGN} WORKING_DIRECTORY ${BINARY_DIR}
                  OUTPUT_VARIABLE listed RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT listed MATCHES "Total Tests: ([0-9]+)")
    message(FATAL_ERROR "ctest -N ${ARGN} failed in ${BINARY_DIR}:\n${listed}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

count_tests(total)
list(JOIN ZR_TEST_KINDS "|" any)
count_tests(none -LE "^(${any})$")
if(NOT none EQUAL 0)
  execute_process(COMMAND ${CTEST} -N -LE "^(${any})$" WORKING_DIRECTORY ${BINARY_DIR}
                  OUTPUT_VARIABLE listed)
  message(FATAL_ERROR "${none} tests carry none of the kinds ${ZR_TEST_KINDS}:\n${listed}")
endif()
set(sum 0)
foreach(kind IN LISTS ZR_TEST_KINDS)
  count_tests(n -L "^${kind}$")
  math(EXPR sum "${sum} + ${n}")
  message(STATUS "${kind}: ${n}")
endforeach()
# With none left out, a sum above the total means a test counted under two kinds.
if(NOT sum EQUAL total)
  message(FATAL_ERROR "${total} tests but ${sum} by kind: some carry two kinds")
endif()
message(STATUS "${total} tests, each of one kind")
