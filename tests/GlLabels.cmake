# Read by ctest after the discovered tests: the suites that open a GL window (the second
# discovery of each test executable, tests/CMakeLists.txt) get the label "gl" besides their
# folder's. gtest_discover_tests cannot hand a list of labels through.
file(GLOB _gl_test_files "${CMAKE_CURRENT_LIST_DIR}/*_tests?2?_tests.cmake")
foreach(_file ${_gl_test_files})
  get_filename_component(_name "${_file}" NAME)
  string(REGEX REPLACE "_tests\\[2\\]_tests\\.cmake$" "" _folder "${_name}")
  file(STRINGS "${_file}" _lines REGEX "^add_test\\(\\[=\\[")
  foreach(_line ${_lines})
    string(REGEX REPLACE "^add_test\\(\\[=\\[([^]]*)\\]=\\].*" "\\1" _test "${_line}")
    set_tests_properties("${_test}" PROPERTIES LABELS "${_folder};gl")
  endforeach()
endforeach()
