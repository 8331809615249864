# Layers are static libraries. Components register themselves from static initialisers, which a
# plain static link would drop, so executables take each layer whole.
# Every link to a layer uses the same feature, or CMake refuses the mix. Link an executable to its
# top layer only: the layers below come with it, and a second whole-archive copy would define every
# symbol twice.
function(zarn_link_layers target)
  foreach(layer IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>")
  endforeach()
endfunction()

# A layer depending on the layers below it.
function(zarn_layer_depends target)
  foreach(layer IN LISTS ARGN)
    target_link_libraries(${target} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>")
  endforeach()
endfunction()

# Modules append their sources to a layer from their own folder:
#   zarn_module_sources(zarn_engine foo.cpp bar.cpp)
function(zarn_module_sources target)
  target_sources(${target} PRIVATE ${ARGN})
endfunction()

# Include every direct subfolder of the current folder that has a CMakeLists.txt, so modules can be
# added without editing a shared list.
macro(zarn_add_module_dirs)
  file(GLOB _zarn_dirs LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _zarn_dirs)
  foreach(_d IN LISTS _zarn_dirs)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_d} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_d}/CMakeLists.txt)
      add_subdirectory(${_d})
    endif()
  endforeach()
endmacro()
