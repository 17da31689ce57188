# Every .cpp below a folder (not recursing into sub-folders that have their own lists).
function(korvanth_glob out dir)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

# With KORVANTH_PCH (CI turns it on) a target compiles the standard headers most of our files
# include, and with `TEST` the test framework too, once instead of in every translation unit.
# Off by default, so that a developer's build still finds a missing include.
function(korvanth_precompile target)
  if(NOT KORVANTH_PCH)
    return()
  endif()
  set(_headers <algorithm> <array> <cmath> <cstdint> <cstdio> <cstring> <functional> <list> <map>
      <memory> <optional> <set> <string> <vector>)
  if(ARGV1 STREQUAL "TEST")
    list(APPEND _headers <gtest/gtest.h> <filesystem> <fstream> <sstream>)
  endif()
  target_precompile_headers(${target} PRIVATE ${_headers})
endfunction()
