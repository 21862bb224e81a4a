# Pixel-format traits, the shared clipping and stepping walk, the copy,
# keyed-copy and fill kernels, and their dispatch tables.
target_sources(tove_kernels PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CopyKernels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KernelTable.cpp)
target_link_libraries(tove_kernels PUBLIC tove_draw)
# The per-pixel loops have run-time trip counts; let the vectoriser weigh
# them instead of -O2's very cheap model, which never vectorises them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(tove_kernels PRIVATE -fvect-cost-model=dynamic)
endif()

tove_test(NAME kernels_copy_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/ConvertCopy_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/KeyedCopy_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/KernelTable_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/FillRect_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/Reference_test.cpp
  LIBS tove_kernels)
