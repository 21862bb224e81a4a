# Effect makers: slash animations, sparkle strips and particles, impact rings.
target_sources(tove_draw PRIVATE ${CMAKE_CURRENT_LIST_DIR}/EffectMake.cpp)
tove_test(NAME draw_effects_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/EffectMake_test.cpp
  LIBS tove_draw tove_frame)
