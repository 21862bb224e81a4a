# Sound: the mixer block with 16 voices beside SDL2's mixing and a copy;
# whole-file MP3 decoding beside mpg123's own API; streaming underruns with
# two busy processors; rate conversion (the mixer's speexdsp resampler)
# beside libsamplerate, soxr and straight-line interpolation.
tove_pkg(SDL2 sdl2)
tove_pkg(MPG123 libmpg123)
tove_pkg(SPEEXDSP speexdsp)
tove_pkg(SAMPLERATE samplerate)
tove_pkg(SOXR soxr)
tove_bench(NAME bench_sound
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sound_mixer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound_decode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound_stream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound_resample.cpp
  LIBS tove_sound tove_platform_audio tove_platform_decode PkgConfig::SDL2 PkgConfig::MPG123
    PkgConfig::SPEEXDSP PkgConfig::SAMPLERATE PkgConfig::SOXR)
