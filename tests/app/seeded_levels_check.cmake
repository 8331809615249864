# A seeded autopilot run plays the generated layouts that `zarn levels catalogue` lists for its
# seed, whatever the levels before them did: levels 55 and 65 (the same size and pattern, which a
# run seeding every level alike played identically) and level 40 alone match the catalogue.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${ZARN_LEVELS} catalogue --count 66 --seed 3 --out ${OUT}/catalogue.json
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zarn_levels exited with ${rc}\n${err}")
endif()
file(READ ${OUT}/catalogue.json catalogue)
foreach(list "55,65" "40")
  execute_process(COMMAND ${ZARNBALL} --headless --autopilot --levels ${list} --seed 3 --timeout 0.5
                          --report ${OUT}/report.json --data-dir ${OUT}/data_${list}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "zarnball exited with ${rc}\n${out}\n${err}")
  endif()
  file(READ ${OUT}/report.json report)
  string(JSON played LENGTH "${report}" levels)
  math(EXPR last "${played} - 1")
  foreach(i RANGE ${last})
    string(JSON level GET "${report}" levels ${i} level)
    string(JSON pieces GET "${report}" levels ${i} pieces)
    string(JSON want GET "${catalogue}" Levels ${level} Pieces)
    # The report names the level-number piece last; the catalogue does not.
    string(REGEX REPLACE ",[^,]*\"LevelNo[^\"]*\"[^]]*]$" "]" pieces "${pieces}")
    string(REGEX REPLACE "[ \n]" "" pieces "${pieces}")
    string(REGEX REPLACE "[ \n]" "" want "${want}")
    if(NOT pieces STREQUAL want)
      message(FATAL_ERROR "level ${level} of the seeded run played\n  ${pieces}\nthe catalogue lists\n  ${want}")
    endif()
    set(seen_${level} "${pieces}")
  endforeach()
endforeach()
if(seen_55 STREQUAL seen_65)
  message(FATAL_ERROR "levels 55 and 65 were the same level: ${seen_55}")
endif()
