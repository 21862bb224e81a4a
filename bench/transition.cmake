# One frame of each transition family onto a 320x240 RGB565 plane, beside a
# plain copy of the frame's memory (the 16.7 ms frame budget; aim: < 2 ms).
tove_bench(NAME bench_transition
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/transition_frames.cpp
  LIBS tove_draw tove_frame)

# The effect makers as the start of play runs them (aim: < 100 ms together),
# a battle's sparkle strip, and the impact ring's polygon beside pixman.
tove_pkg(PIXMAN pixman-1)
tove_bench(NAME bench_effects
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/effect_makers.cpp
  LIBS tove_draw tove_frame PkgConfig::PIXMAN)
