# Application frame: the small-object pool beside malloc, and frame pacing
# jitter over 600 frames at 60 per second beside a plain SDL_Delay loop.
tove_pkg(SDL2 sdl2)
tove_bench(NAME bench_frame
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_allocator.cpp ${CMAKE_CURRENT_LIST_DIR}/frame_pacing.cpp
  LIBS tove_frame PkgConfig::SDL2)
