# The planes' blend, mosaic and negative operations, drawn through the kernels.
tove_test(NAME draw_blend_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/BlendPlane_test.cpp
  LIBS tove_draw)
