# The runner's data folder: a harness run without --data-dir keeps out of the player's folder (a
# scratch folder under $TMPDIR, named in its output), and a data folder that cannot be written is
# reported once while the run plays on, its report saying nothing was saved.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/home ${OUT}/tmp)

execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${OUT}/home XDG_DATA_HOME=${OUT}/home/data
                        ZARN_DATA= TMPDIR=${OUT}/tmp
                        ${ZARNBALL} --headless --level 2 --frames 20 --report ${OUT}/scratch.json
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zarnball exited with ${rc}\n${out}\n${err}")
endif()
file(GLOB_RECURSE touched ${OUT}/home/*)
if(touched)
  message(FATAL_ERROR "a harness run wrote into the player's data folder: ${touched}")
endif()
if(NOT out MATCHES "scratch data folder: (${OUT}/tmp/[^ ]+)")
  message(FATAL_ERROR "no scratch folder under TMPDIR named in:\n${out}")
endif()
if(NOT EXISTS ${CMAKE_MATCH_1}/prefs.json)
  message(FATAL_ERROR "the run's prefs are not in its scratch folder ${CMAKE_MATCH_1}")
endif()
file(READ ${OUT}/scratch.json json)
string(JSON saved GET "${json}" saved)
if(NOT saved)
  message(FATAL_ERROR "a writable scratch folder, yet the report says nothing was saved")
endif()

# With no display, a harness option's run is the autopilot demo: it too keeps to a scratch folder.
execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${OUT}/home XDG_DATA_HOME=${OUT}/home/data
                        ZARN_DATA= TMPDIR=${OUT}/tmp DISPLAY= ${ZARNBALL} --level 2 --seconds 1
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB_RECURSE touched ${OUT}/home/*)
if(NOT rc EQUAL 0 OR touched OR NOT out MATCHES "autopilot demo of level 2, screenshot ${OUT}/tmp/")
  message(FATAL_ERROR "the demo of a harness run (${rc}) wrote into the player's folder: ${touched}\n${out}\n${err}")
endif()

# A folder under a regular file cannot be made, even by root.
file(WRITE ${OUT}/blocker "")
execute_process(COMMAND ${ZARNBALL} --headless --level 2 --frames 200 --tap-at 0.2 --data-dir ${OUT}/blocker/sub
                        --report ${OUT}/unsaved.json
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "an unwritable data folder stopped the run (${rc})\n${out}\n${err}")
endif()
string(REGEX MATCHALL "\\[Prefs\\]" prefsLines "${err}")
list(LENGTH prefsLines count)
if(NOT count EQUAL 1 OR NOT err MATCHES "\\[Prefs\\] not saved: [^\n]*Not a directory")
  message(FATAL_ERROR "expected one message with the reason, got ${count}:\n${err}")
endif()
file(READ ${OUT}/unsaved.json json)
string(JSON saved GET "${json}" saved)
if(saved)
  message(FATAL_ERROR "the report says saved although the data folder cannot be written:\n${json}")
endif()
