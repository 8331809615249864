# Records autopilot runs of a normal and a bonus level, replays them in another process (each twice,
# compared with each other too), and checks that recordings this build must not replay are refused
# with a message: another game version, another level layout, another format.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(rec ${OUT}/runs.zrec)

function(run expect_rc pattern)
  execute_process(COMMAND ${ZARNBALL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expect_rc OR NOT "${out}${err}" MATCHES "${pattern}")
    message(FATAL_ERROR "zarnball ${ARGN}: exit ${rc} (expected ${expect_rc}), wanted '${pattern}' in:\n${out}\n${err}")
  endif()
endfunction()

run(0 "recorder: 2 run\\(s\\)" --headless --autopilot --levels 0,-1 --timeout 4 --data-dir ${OUT}/data --record ${rec})
run(0 "level -1, [0-9]+ steps: every step's state hash equals the recording's.*replay 2 against replay 1: the same at every step"
    --replay ${rec} --replay-repeat 2)

file(READ ${rec} text)
string(REPLACE "game-version " "game-version 0." older "${text}")
file(WRITE ${OUT}/older.zrec "${older}")
run(2 "refused to replay .*made by game version 0\\." --replay ${OUT}/older.zrec)

string(REGEX REPLACE "level-digest [0-9a-f]+" "level-digest 0000000000000000" moved "${text}")
file(WRITE ${OUT}/moved.zrec "${moved}")
run(2 "refused: level 0 is laid out differently" --replay ${OUT}/moved.zrec)

string(REPLACE "zarn-recording 1" "zarn-recording 9" future "${text}")
file(WRITE ${OUT}/future.zrec "${future}")
run(2 "recording format 9, this game reads format 1" --replay ${OUT}/future.zrec)

# The finger moved 40 px aside from the third sample of the first run on (samples are finger
# positions, so the hole then runs beside its recorded path): the replay says where the runs part
# and, at the next checkpoint, which bodies differ.
file(STRINGS ${rec} lines)
set(nudged "")
set(sample -1)
foreach(line IN LISTS lines)
  if(line MATCHES "^samples ")
    set(sample 0)
  elseif(sample GREATER_EQUAL 0 AND NOT done_first AND line MATCHES "^([0-9]+)(\\.[0-9]*)? (.*)$")
    math(EXPR sample "${sample} + 1")
    if(sample GREATER 2)
      math(EXPR x "${CMAKE_MATCH_1} + 40")
      set(line "${x}${CMAKE_MATCH_2} ${CMAKE_MATCH_3}")
    endif()
  elseif(line STREQUAL "end")
    set(done_first TRUE)
  endif()
  string(APPEND nudged "${line}\n")
endforeach()
file(WRITE ${OUT}/nudged.zrec "${nudged}")
run(1 "first difference at step [0-9]+: .*; at step [0-9]+ [0-9]+ bod(y differs:|ies differ, first) [0-9]+ \\([A-Za-z]" --replay ${OUT}/nudged.zrec)
