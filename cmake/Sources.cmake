# Every .cpp below a folder (not recursing into sub-folders that have their own lists).
function(korvanth_glob out dir)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  set(${out} ${_files} PARENT_SCOPE)
endfunction()
