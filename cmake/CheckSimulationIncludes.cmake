cmake_minimum_required(VERSION 3.25)
# The simulation's include check, run before korvanth_sim builds (cmake -P):
#   -DSRC=<src folder> -DSTAMP=<file written when the check passes>
# Follows every quoted include of the simulation's files through our own headers and fails when
# one leads to the renderer, the graphics device, the window or another presentation folder: a
# headless game must build without them. The message names the chain from the simulation file.
#
# Headers of the engine that still bring in the device on the way to the simulation. Each is
# a known debt: the walk stops there; the list only ever shrinks.
set(_known_device_headers
  engine/object3d/3DObject.h
  engine/models/Model.h)
set(_sim_folders objects game world path behaviours ai script)
set(_forbidden "^(render|engine/device|platform|app|input|gui|hud|sound|net)/")

set(_queue)
foreach(folder ${_sim_folders})
  file(GLOB_RECURSE _files RELATIVE ${SRC} ${SRC}/${folder}/*.cpp ${SRC}/${folder}/*.h)
  list(APPEND _queue ${_files})
endforeach()
list(SORT _queue)
set(_seen ${_queue})
# Where each header was first reached from, for the message.
foreach(f ${_queue})
  set(_from_${f} "")
endforeach()

set(_faults)
while(_queue)
  list(POP_FRONT _queue file)
  file(STRINGS ${SRC}/${file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  get_filename_component(_dir ${file} DIRECTORY)
  foreach(line ${_lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" target "${line}")
    if(EXISTS ${SRC}/${_dir}/${target} AND NOT IS_DIRECTORY ${SRC}/${_dir}/${target})
      file(RELATIVE_PATH target ${SRC} ${SRC}/${_dir}/${target})
    elseif(NOT EXISTS ${SRC}/${target})
      continue()
    endif()
    if(target IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${target})
    set(_from_${target} ${file})
    if(target MATCHES "${_forbidden}")
      set(_chain ${target})
      set(_at ${file})
      while(_at)
        list(PREPEND _chain ${_at})
        set(_at "${_from_${_at}}")
      endwhile()
      list(JOIN _chain " -> " _text)
      list(APPEND _faults "${_text}")
    elseif(NOT target IN_LIST _known_device_headers)
      list(APPEND _queue ${target})
    endif()
  endforeach()
endwhile()

if(_faults)
  list(JOIN _faults "\n  " _text)
  message(FATAL_ERROR "The simulation includes the renderer, the device or the window:\n  ${_text}")
endif()
file(WRITE ${STAMP} "simulation includes checked\n")
