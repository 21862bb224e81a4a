# Layers drawn after each frame, and the software mouse cursor.
target_sources(tove_draw PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Layer.cpp)

tove_test(NAME draw_layers_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/InputLayerTest.cpp
  LIBS tove_draw)
