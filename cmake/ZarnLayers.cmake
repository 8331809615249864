# The layers and who may use whom: a graph, not a line. Each layer may use (include and link) the
# layers it names and, through them, what those use; nothing else. The play layer, for one, reaches
# util and the engine but not the ad or analytics layers, which sit beside it and meet it only in
# game. The include check (cmake/include_order_check.cmake) reads this same table and runs
# before every build of a layer, so the build and the check cannot disagree.
set(ZARN_LAYERS engine platform sdk util services ab ads play game ui app)
set(ZARN_LAYER_USES_engine "")
set(ZARN_LAYER_USES_platform engine)
set(ZARN_LAYER_USES_sdk engine)
set(ZARN_LAYER_USES_util sdk)
set(ZARN_LAYER_USES_services util)
set(ZARN_LAYER_USES_ab services)
set(ZARN_LAYER_USES_ads services)
set(ZARN_LAYER_USES_play util)
set(ZARN_LAYER_USES_game play ads ab)
set(ZARN_LAYER_USES_ui game)
set(ZARN_LAYER_USES_app ui platform)

# Every layer `layer` may include, itself first.
function(zarn_layer_reach layer out)
  set(reach ${layer})
  set(todo ${ZARN_LAYER_USES_${layer}})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST reach)
      list(APPEND reach ${next})
      list(APPEND todo ${ZARN_LAYER_USES_${next}})
    endif()
  endwhile()
  set(${out} ${reach} PARENT_SCOPE)
endfunction()

# Layers are static libraries. Components register themselves from static initialisers, which a
# plain static link would drop, so every link to a layer takes it whole. Every link to a layer uses
# the same feature, or CMake refuses the mix. Link an executable to its top layers only: the layers
# below come with them, and a second whole-archive copy would define every symbol twice.
function(zarn_link_layers target)
  foreach(layer IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>")
  endforeach()
endfunction()

# A folder's include root: a build folder holding one link, named after the layer, to src/<layer>.
# `#include "play/..."` then resolves only for targets that were given this root, which is what
# keeps a layer from including one above it.
function(zarn_include_root layer out)
  set(root ${CMAKE_BINARY_DIR}/include/${layer})
  if(NOT IS_SYMLINK ${root}/${layer})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${root}/${layer} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# Declares the static library zarn_<layer> for src/<layer>: its include root, the layers it uses
# (from the table above), then its folder, whose modules append their sources.
function(zarn_add_layer layer)
  if(NOT layer IN_LIST ZARN_LAYERS)
    message(FATAL_ERROR "'${layer}' is not in ZARN_LAYERS")
  endif()
  add_library(zarn_${layer} STATIC)
  add_dependencies(zarn_${layer} zarn_include_order)
  zarn_include_root(${layer} root)
  target_include_directories(zarn_${layer} PUBLIC ${root})
  foreach(used IN LISTS ZARN_LAYER_USES_${layer})
    target_link_libraries(zarn_${layer} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,zarn_${used}>")
  endforeach()
  add_subdirectory(${layer})
endfunction()

# Modules append their sources to a layer from their own folder:
#   zarn_module_sources(zarn_engine foo.cpp bar.cpp)
function(zarn_module_sources target)
  target_sources(${target} PRIVATE ${ARGN})
endfunction()

# Include every direct subfolder of the current folder, so modules can be added without editing a
# shared list. A subfolder with sources but no CMakeLists.txt is an error, not a silent omission.
macro(zarn_add_module_dirs)
  # CONFIGURE_DEPENDS: a module folder added by a pull re-runs the configure.
  file(GLOB _zarn_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _zarn_dirs)
  foreach(_d IN LISTS _zarn_dirs)
    set(_zarn_dir ${CMAKE_CURRENT_SOURCE_DIR}/${_d})
    if(NOT IS_DIRECTORY ${_zarn_dir})
      continue()
    endif()
    if(EXISTS ${_zarn_dir}/CMakeLists.txt)
      add_subdirectory(${_d})
    else()
      file(GLOB_RECURSE _zarn_orphans ${_zarn_dir}/*.cpp)
      if(_zarn_orphans)
        message(FATAL_ERROR "${_zarn_dir} has sources but no CMakeLists.txt")
      endif()
    endif()
  endforeach()
endmacro()
