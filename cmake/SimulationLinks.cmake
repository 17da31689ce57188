# korvanth_check_simulation_links(<target>): stops the configuration when the target links,
# directly or through another library, one that draws, opens a window or holds the graphics
# device. A headless game (tests, tools, a server) must link without them.
set(KORVANTH_PRESENTATION_LIBRARIES
  korvanth_game korvanth_engine korvanth_platform
  PkgConfig::SDL2 PkgConfig::FREETYPE PkgConfig::OPENAL PkgConfig::SNDFILE OpenGL::GL OpenGL::OpenGL OpenGL::GLX)

function(_korvanth_collect_links target out)
  set(_all ${${out}})
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(_libs ${target} ${property})
    if(NOT _libs)
      continue()
    endif()
    foreach(lib ${_libs})
      # Generator expressions of a link ($<LINK_ONLY:x>, $<LINK_LIBRARY:WHOLE_ARCHIVE,x>) name
      # their library inside.
      string(REGEX REPLACE "^\\$<[A-Z_]+:([A-Z_]+,)?(.*)>$" "\\2" lib "${lib}")
      if(lib IN_LIST _all)
        continue()
      endif()
      list(APPEND _all ${lib})
      if(TARGET ${lib})
        _korvanth_collect_links(${lib} _all)
      endif()
    endforeach()
  endforeach()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()

function(korvanth_check_simulation_links target)
  set(_links)
  _korvanth_collect_links(${target} _links)
  foreach(lib ${_links})
    if(lib IN_LIST KORVANTH_PRESENTATION_LIBRARIES)
      message(FATAL_ERROR "${target} links ${lib}: the simulation must link neither the renderer nor the "
                          "graphics device nor the window (links: ${_links})")
    endif()
  endforeach()
endfunction()
