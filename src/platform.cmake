# Platform backends (SDL2 desktop, headless). Only this layer sees SDL.
add_library(zarn_platform STATIC)
zarn_layer_depends(zarn_platform zarn_engine)
pkg_check_modules(ZARN_SDL REQUIRED IMPORTED_TARGET sdl2 SDL2_mixer)
target_link_libraries(zarn_platform PRIVATE PkgConfig::ZARN_SDL)
add_subdirectory(platform)
