# Sound effects (PCM WAVE, synthesised) and the music (scores in data/music/
# compiled into Standard MIDI Files).
target_sources(tovedata PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Wave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundEffects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Midi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MusicScore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Music.cpp)

# The writers, the notation and the generated sounds, checked with sox,
# an independent Python SMF reader, the game's sound loader and our sequencer.
if(TOVE_TESTS)
  tove_test(NAME tovedata_sound_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/SoundDataTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/MusicDataTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/MusicSongsTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/Wave.cpp
      ${CMAKE_CURRENT_LIST_DIR}/Midi.cpp
      ${CMAKE_CURRENT_LIST_DIR}/MusicScore.cpp
    LIBS tove_sound tove_platform_midi)
  target_compile_definitions(tovedata_sound_test PRIVATE
    TOVEDATA_PROGRAM="$<TARGET_FILE:tovedata>"
    TOVE_DATA_SOURCE="${CMAKE_SOURCE_DIR}/data")
  add_dependencies(tovedata_sound_test tovedata)
endif()
