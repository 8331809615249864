# Plants wrong includes in a scratch copy of a small source tree and expects the include check to
# fail on each, naming file and line; the same tree without them must pass.
#   cmake -DCHECK=<project>/cmake/include_order_check.cmake -DWORK=<scratch folder> -P this file
cmake_minimum_required(VERSION 3.25)

# file | line 3 of it | what the check must say about it
set(cases
    "play/hole/planted.h|#include \"ads/video_ads_max.h\"|play may not include ads"
    "play/hole/planted.cpp|#include \"../../game/flow/game_controller.h\"|not a relative path"
    "ads/planted.h|#include \"./video_ads_max.h\"|not a relative path"
    "util/planted.h|#include \"support/game_scene.h\"|'support' is not a layer"
    "services/planted.h|#include \"ab/kovel_ab.h\"|services may not include ab")

function(plant_tree root)
  file(REMOVE_RECURSE ${root})
  # What each layer may use, one line each: none of these may fail.
  file(WRITE ${root}/play/hole/black_hole.h "#pragma once\n#include \"engine/core/node.h\"\n#include \"util/collections.h\"\n#include \"black_hole_kind.h\"\n")
  file(WRITE ${root}/game/flow/game_controller.h "#include \"play/hole/black_hole.h\"\n#include \"ads/video_ads_max.h\"\n#include \"ab/kovel_ab.h\"\n")
  file(WRITE ${root}/ads/video_ads_max.h "#include \"services/analytics.h\"\n#include \"util/native_bridge.h\"\n")
endfunction()

function(run_check root out_rc out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${root} -P ${CHECK} RESULT_VARIABLE rc OUTPUT_VARIABLE o
                  ERROR_VARIABLE e)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${o}${e}" PARENT_SCOPE)
endfunction()

set(root ${WORK}/src)
plant_tree(${root})
run_check(${root} rc text)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the clean tree fails the check:\n${text}")
endif()

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 include)
  list(GET parts 2 expected)
  plant_tree(${root})
  file(WRITE ${root}/${file} "#pragma once\n\n${include}\n")
  run_check(${root} rc text)
  string(REGEX REPLACE "[][.*+?()^$|\\\\]" "\\\\\\0" pattern "src/${file}:3: ")
  if(rc EQUAL 0 OR NOT text MATCHES "${pattern}[^\n]*${expected}")
    message(FATAL_ERROR "planted ${include} in ${file}: expected a failure naming src/${file}:3 "
                        "and '${expected}', got (exit ${rc}):\n${text}")
  endif()
  message(STATUS "refused: ${include} in ${file}")
endforeach()
