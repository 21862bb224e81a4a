# Application frame: application object and message pump, window and hook
# chain, threads and locks, single-instance guard, error log, small-object
# allocator, timers and frame pacing, owning holders.
target_sources(tove_frame PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ErrorLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Thread.cpp)

tove_test(NAME frame_app_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/ErrorLogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/HoldersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ThreadTest.cpp
  LIBS tove_frame)
