# Text: measuring and drawing a three-line message, an anti-aliased title,
# beside FreeType rendering the same characters by itself.
tove_pkg(FREETYPE freetype2)
tove_pkg(FONTCONFIG fontconfig)
tove_bench(NAME bench_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_font.cpp
  LIBS tove_draw PkgConfig::FREETYPE PkgConfig::FONTCONFIG)
