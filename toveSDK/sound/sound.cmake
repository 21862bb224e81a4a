# Sound and music: the sound interface, whole-file sounds and the shared
# DirectSound object, MP3 conversion, stream sources and the streaming
# player, MIDI output, the mixer lines.
target_sources(tove_sound PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SoundBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Acm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PCMStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LongSound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamSound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MIDIOutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioMixer.cpp)
target_link_libraries(tove_sound PUBLIC tove_frame tove_draw tove_platform_audio tove_platform_decode tove_platform_midi)

tove_test(NAME sound_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/SoundTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/StreamTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/MidiOutputTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/AudioMixerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/WindowHookTest.cpp
  LIBS tove_sound)
