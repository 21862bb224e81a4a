# Sound: the mixer block with 16 voices beside SDL2's mixing and a copy;
# whole-file MP3 decoding beside mpg123's own API; streaming underruns with
# two busy processors.
tove_pkg(SDL2 sdl2)
tove_pkg(MPG123 libmpg123)
tove_bench(NAME bench_sound
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sound_mixer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound_decode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound_stream.cpp
  LIBS tove_sound tove_platform_audio tove_platform_decode PkgConfig::SDL2 PkgConfig::MPG123)
