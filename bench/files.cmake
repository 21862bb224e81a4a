# Files: LZSS throughput beside memcpy; archive member lookup beside plain reads.
tove_bench(NAME files_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_lzss.cpp ${CMAKE_CURRENT_LIST_DIR}/files_archive.cpp
  LIBS tove_frame)
