# Software 32-bit pictures: pixel loops beside memcpy and pixman, rotation,
# and BMP loading.
tove_pkg(PIXMAN pixman-1)
tove_bench(NAME bench_dib
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dib_loops.cpp ${CMAKE_CURRENT_LIST_DIR}/dib_picture.cpp
  LIBS tove_draw PkgConfig::PIXMAN)
