# Reads every #include "..." under src/ and fails, naming file and line, on one that reaches a layer
# the including layer may not use (cmake/ZarnLayers.cmake). The build's include roots refuse such an
# include as well; this check says why, and also covers headers no source of the target includes.
#   cmake -DSRC=<project>/src -P include_order_check.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ZarnLayers.cmake)

foreach(layer IN LISTS ZARN_LAYERS)
  zarn_layer_reach(${layer} _reach_${layer})
endforeach()

file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
list(SORT files)
set(bad 0)
foreach(file IN LISTS files)
  string(REGEX MATCH "^[^/]+" layer ${file})
  if(NOT layer IN_LIST ZARN_LAYERS)
    message(SEND_ERROR "src/${file}: the folder '${layer}' is not a layer in cmake/ZarnLayers.cmake")
    math(EXPR bad "${bad} + 1")
    continue()
  endif()
  file(STRINGS ${SRC}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  # file(STRINGS) gives no line numbers, so number the include lines by reading the file once more
  # only when one is wrong.
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "\"([^\"/]+)/[^\"]*\"")
      continue()  # a file next to this one
    endif()
    set(target ${CMAKE_MATCH_1})
    if(NOT target IN_LIST ZARN_LAYERS OR target IN_LIST _reach_${layer})
      continue()
    endif()
    file(READ ${SRC}/${file} text)
    string(FIND "${text}" "${line}" at)
    string(SUBSTRING "${text}" 0 ${at} before)
    string(REGEX MATCHALL "\n" newlines "${before}")
    list(LENGTH newlines number)
    math(EXPR number "${number} + 1")
    string(STRIP "${line}" shown)
    string(REPLACE ";" ", " allowed "${_reach_${layer}}")
    message(SEND_ERROR "src/${file}:${number}: ${layer} may not include ${target} (${shown}); "
                       "${layer} may use ${allowed}")
    math(EXPR bad "${bad} + 1")
  endforeach()
endforeach()

list(LENGTH files count)
if(bad GREATER 0)
  message(FATAL_ERROR "${bad} include(s) against the layer order, in ${count} files")
endif()
message(STATUS "${count} files follow the layer order")
