# Every test is of one kind, carried as its CTest label, so that a part can be run
# (ctest -L unit):
#   unit         in-process, with temporary files at most
#   integration  needs a real zantird or runs the platform's tools (zanadm, zanbackup)
#   dialog       Qt windows, offscreen
# The test tests.one_kind_each (cmake/check_test_kinds.cmake) holds every test to one of them.
set(ZR_TEST_KINDS unit integration dialog)

# Links target with the test support library and registers its GoogleTest cases as tests of
# kind; the other arguments are gtest_discover_tests's (TEST_FILTER picks the cases of a binary
# that holds two kinds).
function(zr_add_gtests target kind)
  if(NOT kind IN_LIST ZR_TEST_KINDS)
    message(FATAL_ERROR "${target}: the test kind '${kind}' is none of ${ZR_TEST_KINDS}")
  endif()
  # The label goes first among the properties, which other options may follow.
  set(args ${ARGN})
  list(FIND args PROPERTIES at)
  if(at EQUAL -1)
    list(APPEND args PROPERTIES LABELS ${kind})
  else()
    math(EXPR at "${at} + 1")
    list(INSERT args ${at} LABELS ${kind})
  endif()
  target_link_libraries(${target} PRIVATE test_support)
  gtest_discover_tests(${target} ${args})
endfunction()
