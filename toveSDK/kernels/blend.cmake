# Blend families: constant-ratio, per-pixel alpha and keyed ratio blends.
target_sources(tove_kernels PRIVATE ${CMAKE_CURRENT_LIST_DIR}/BlendKernels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlphaRampKernels.cpp)

tove_test(NAME kernels_blend_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/Blend_test.cpp
  LIBS tove_kernels)

# In-place effects: mosaic and negative.
target_sources(tove_kernels PRIVATE ${CMAKE_CURRENT_LIST_DIR}/InPlaceKernels.cpp)
tove_test(NAME kernels_inplace_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/BlendInPlace_test.cpp
  LIBS tove_kernels)

# Additive and subtractive copies, plain and keyed.
target_sources(tove_kernels PRIVATE ${CMAKE_CURRENT_LIST_DIR}/AddSubKernels.cpp)
tove_test(NAME kernels_addsub_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/BlendAddSub_test.cpp
  LIBS tove_kernels)

# Saturating ADD against pixman, a peer used only for checking.
tove_pkg(PIXMAN pixman-1)
tove_test(NAME kernels_pixman_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/PixmanAdd_test.cpp
  LIBS tove_kernels PkgConfig::PIXMAN)
