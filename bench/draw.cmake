# Copies, keyed copies and conversions of the pixel kernels beside memcpy
# and SDL2's blitter, and the present of a 640x480 frame.
tove_pkg(SDL2 sdl2)
tove_bench(NAME bench_draw
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/draw_copy.cpp ${CMAKE_CURRENT_LIST_DIR}/draw_present.cpp
  LIBS tove_draw tove_kernels tove_platform_video PkgConfig::SDL2)
