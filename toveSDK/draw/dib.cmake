# Software 32-bit pictures (CDIB32), their pixel loops in both processor
# variants, geometry and effects, and picture loading.
target_sources(tove_draw PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DIB32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DIB32Effects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DIB32Loops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureLoader.cpp)
target_link_libraries(tove_draw PUBLIC tove_platform_image tove_platform_gdi)

tove_test(NAME draw_dib_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/DIB32Loops_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/DIB32_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/DIB32Effects_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/PictureLoader_test.cpp
  LIBS tove_draw)
