# Load-on-demand caches of pictures and sound effects.
target_sources(tove_frame PRIVATE ${CMAKE_CURRENT_LIST_DIR}/LoadCache.cpp)
target_link_libraries(tove_frame PUBLIC tove_sound)

tove_test(NAME frame_cache_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/LoadCacheTest.cpp
  LIBS tove_frame)
