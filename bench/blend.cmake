# Blends and in-place effects of the pixel kernels beside pixman's closest
# operations on the same pictures and beside memcpy.
tove_pkg(PIXMAN pixman-1)
tove_bench(NAME bench_blend
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/blend_kernels.cpp
  LIBS tove_draw tove_kernels PkgConfig::PIXMAN)
