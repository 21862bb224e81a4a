# Software 32-bit pictures (CDIB32), their pixel loops in both processor
# variants, geometry and effects, and picture loading.
target_sources(tove_draw PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DIB32Loops.cpp)

tove_test(NAME draw_dib_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/DIB32Loops_test.cpp
  LIBS tove_draw)
