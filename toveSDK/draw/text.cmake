# Text: GDI-style text on planes and pictures (CExtendedFont, CFont) and
# anti-aliased text (CAntialiasedFont), over platform/font.
target_sources(tove_draw PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AntialiasedFont.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExtendedFont.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Font.cpp)
target_link_libraries(tove_draw PUBLIC tove_platform_font tove_frame)

tove_test(NAME draw_text_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/TextExtendedFont_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/TextAntialiasedFont_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/TextGolden_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/TextPlane_test.cpp
  LIBS tove_draw)
