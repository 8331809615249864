# Unity builds (-DCMAKE_UNITY_BUILD=ON, as `./zarn test` configures a clean build under CI): each
# target compiles as a few large translation units, which parses the heavy headers (json, gtest, the
# engine's) and emits their inline code once per batch instead of once per file.
#
# Files whose file-local helpers share a name with another file of the same target (the service
# stand-ins' `State`/`S()`, the engine's `State()` and `List()`, the tween tests' `Advance`) compile on
# their own (the list is in the top CMakeLists.txt). GCC's -Wsubobject-linkage, meant for headers,
# takes a batched file for one (it is not the main file) and fires on its coroutine frames.
if(NOT CMAKE_UNITY_BUILD)
  return()
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()

function(zarn_compile_alone dir)
  list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE files)
  set_source_files_properties(${files} DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
