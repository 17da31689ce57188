# Read by ctest after the discovered tests: the longest tests start first, so that a parallel
# run on few cores does not end waiting for one of them alone (a cold CI build has no timings
# of earlier runs to order by), and the tests that cannot share the machine run alone. The tests
# say so themselves (support/TestLabels.h): a KORVANTH_LONG_TEST line for a test of the
# program's parts that takes tens of seconds under the sanitizers, or one of the longest
# real-program tests (the others get their cost from GlLabels.cmake); a KORVANTH_RUNS_ALONE
# line, with its reason beside it, for one that runs alone.
set(_long_tests)
set(_serial_tests)
file(GLOB_RECURSE _test_sources "@CMAKE_CURRENT_SOURCE_DIR@/*.cpp")
foreach(_src ${_test_sources})
  file(STRINGS "${_src}" _marks REGEX "^KORVANTH_(LONG_TEST|RUNS_ALONE)\\([A-Za-z0-9_]+, *[A-Za-z0-9_]+\\);")
  foreach(_mark ${_marks})
    string(REGEX REPLACE "^KORVANTH_([A-Z_]+)\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)\\);.*" "\\1;\\2.\\3" _parts "${_mark}")
    list(GET _parts 0 _kind)
    list(GET _parts 1 _test)
    if(_kind STREQUAL "LONG_TEST")
      list(APPEND _long_tests "${_test}")
    else()
      list(APPEND _serial_tests "${_test}")
    endif()
  endforeach()
endforeach()
file(GLOB _test_files "${CMAKE_CURRENT_LIST_DIR}/*_tests?[12]?_tests.cmake")
foreach(_file ${_test_files})
  file(STRINGS "${_file}" _lines REGEX "^add_test\\(\\[=\\[")
  foreach(_line ${_lines})
    string(REGEX REPLACE "^add_test\\(\\[=\\[([^]]*)\\]=\\].*" "\\1" _test "${_line}")
    # list(FIND), not IN_LIST: ctest reads this file without the project's policies.
    list(FIND _long_tests "${_test}" _index)
    if(_index GREATER -1)
      set_tests_properties("${_test}" PROPERTIES COST 1000)
    endif()
    list(FIND _serial_tests "${_test}" _index)
    if(_index GREATER -1)
      set_tests_properties("${_test}" PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endforeach()
