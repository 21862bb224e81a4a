# Files: archive reading and folder walking, LZSS, the definition reader.
tove_fuzz(NAME files_archive_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_archive_fuzz.cpp
  LIBS tove_frame)
tove_fuzz(NAME files_lzss_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_lzss_fuzz.cpp
  LIBS tove_frame)
tove_fuzz(NAME files_textdefine_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_textdefine_fuzz.cpp
  LIBS tove_frame)
