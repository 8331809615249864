# Stand-ins for the outside services, one folder each.
add_library(zarn_sdk STATIC)
zarn_layer_depends(zarn_sdk zarn_engine)
set(_sdk_root ${CMAKE_CURRENT_SOURCE_DIR}/sdk)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/sdk_stub.cpp "// keeps the layer linkable while it is empty\n")
target_sources(zarn_sdk PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/sdk_stub.cpp)
if(EXISTS ${_sdk_root}/CMakeLists.txt)
  add_subdirectory(sdk)
endif()
