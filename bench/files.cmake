# Files: LZSS throughput beside memcpy, zlib inflate and LZ4; archive member
# lookup beside plain reads.
tove_pkg(ZLIB zlib)
tove_pkg(LZ4 liblz4)
tove_bench(NAME files_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_lzss.cpp ${CMAKE_CURRENT_LIST_DIR}/files_archive.cpp
  LIBS tove_frame PkgConfig::ZLIB PkgConfig::LZ4)
