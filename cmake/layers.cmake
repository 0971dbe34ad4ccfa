# The layers of the source tree, lowest first. Code of a layer sees, as "layer/file.h", only its
# own headers and those of the layers it builds on (FR_LAYER_SEES_<layer>): the build, not habit,
# keeps the layering. The module (platform .. plugin) sees neither the viewer nor a stand-in; the
# viewer sees the platform's contract and the settings reader, never the plug-in; the stand-ins
# (host, server, reader, generator) see everything below them.
#
# Each layer's include root is a folder of the build holding one link per layer it may see
# (build/include-roots/transport/{platform,debuglog,transport} -> the source folders), so the
# spelling of every include stays "layer/file.h". fr_layer(<layer>) at the top of a folder's
# CMakeLists.txt puts that root on the include path of every target made in the folder and below
# it; fr_layer(top) gives the whole source tree, for the tests, benchmarks and fuzz targets.
set(FR_LAYERS platform debuglog transport plugin viewer standins)
set(FR_LAYER_SEES_platform platform)
set(FR_LAYER_SEES_debuglog platform debuglog)
set(FR_LAYER_SEES_transport platform debuglog transport)
set(FR_LAYER_SEES_plugin platform debuglog transport plugin)
set(FR_LAYER_SEES_viewer platform transport viewer)
set(FR_LAYER_SEES_standins platform debuglog transport plugin viewer standins)
set(FR_LAYER_ROOTS ${CMAKE_BINARY_DIR}/include-roots)

# The include root of layer, made on first use; its path in out.
function(fr_layer_root layer out)
  list(FIND FR_LAYERS ${layer} position)
  if(position LESS 0)
    message(FATAL_ERROR "fr_layer_root: ${layer} is none of the layers ${FR_LAYERS}")
  endif()
  set(root ${FR_LAYER_ROOTS}/${layer})
  file(MAKE_DIRECTORY ${root})
  foreach(seen ${FR_LAYER_SEES_${layer}})
    # Made anew when it points elsewhere, as after the source tree moved.
    set(target)
    if(IS_SYMLINK ${root}/${seen})
      file(READ_SYMLINK ${root}/${seen} target)
    endif()
    if(NOT target STREQUAL "${CMAKE_SOURCE_DIR}/${seen}")
      file(REMOVE ${root}/${seen})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${seen} ${root}/${seen} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# fr_layer(<layer>|top): the include path of the targets of the calling folder.
function(fr_layer layer)
  if(layer STREQUAL "top")
    set_property(DIRECTORY APPEND PROPERTY INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR})
  else()
    fr_layer_root(${layer} root)
    set_property(DIRECTORY APPEND PROPERTY INCLUDE_DIRECTORIES ${root})
  endif()
endfunction()
