# The WebAssembly toolchain: Debian's Emscripten, with the libraries of web/build_deps.sh
# (build/web-deps) standing where the desktop build finds the system's. Used by `./zarn web`:
#   cmake -G Ninja -S . -B build/web -DCMAKE_TOOLCHAIN_FILE=cmake/web.cmake
get_filename_component(_zarn_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(ZARN_WEB_DEPS ${_zarn_root}/build/web-deps CACHE PATH "WebAssembly builds of the outside libraries")

# pkg-config answers from our .pc files only, and their libraries are found outside the sysroot.
set(ENV{PKG_CONFIG_LIBDIR} ${ZARN_WEB_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(nlohmann_json_DIR ${ZARN_WEB_DEPS}/cmake/nlohmann_json CACHE PATH "" FORCE)

include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Debian's emcc runs its JavaScript optimiser under the system Node, which does not look in
# /usr/share/nodejs for acorn.
set(_zarn_node_env env NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_COMPILER_LAUNCHER ${_zarn_node_env})
set(CMAKE_CXX_COMPILER_LAUNCHER ${_zarn_node_env})
set(CMAKE_C_LINKER_LAUNCHER ${_zarn_node_env})
set(CMAKE_CXX_LINKER_LAUNCHER ${_zarn_node_env})

set(ZARN_TESTS OFF CACHE BOOL "" FORCE)
set(ZARN_BENCH OFF CACHE BOOL "" FORCE)
set(ZARN_SANITIZE OFF CACHE BOOL "" FORCE)

# The game catches JSON errors (a corrupt save, a bad level file), so exceptions must be catchable.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
# <coroutine> (web/build_deps.sh) maps to Emscripten's experimental coroutines.
string(APPEND CMAKE_CXX_FLAGS_INIT " -isystem ${ZARN_WEB_DEPS}/include/compat")
string(APPEND CMAKE_CXX_FLAGS_INIT " -Wno-deprecated-experimental-coroutine -mtail-call")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -mtail-call")

# Layers link whole (their components register from static initialisers); CMake's Emscripten platform
# does not define the feature, wasm-ld has the flags.
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
