# Sound: WAVE and MP3 readers (headers, conversion, decoding) and MIDI files.
tove_fuzz(NAME sound_wave_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_wave_fuzz.cpp LIBS tove_sound)
tove_fuzz(NAME sound_mp3_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_mp3_fuzz.cpp LIBS tove_sound)
tove_fuzz(NAME sound_midi_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_midi_fuzz.cpp LIBS tove_platform_midi)
