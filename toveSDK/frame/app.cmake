# Application frame: application object and message pump, window and hook
# chain, threads and locks, single-instance guard, error log, small-object
# allocator, timers and frame pacing, owning holders.
target_sources(tove_frame PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AppBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ErrorLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Timer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Window.cpp)

# The allocation operators are an object of every program that links the
# frame (not a member of its archive, which the linker could pass over), so
# new and delete are replaced together in all of them.
add_library(tove_allocator OBJECT ${CMAKE_CURRENT_LIST_DIR}/Allocator.cpp)
if(TOVE_POOL_ALLOCATOR)
  target_compile_definitions(tove_allocator PRIVATE TOVE_POOL_ALLOCATOR)
endif()
target_sources(tove_frame INTERFACE $<TARGET_OBJECTS:tove_allocator>)

tove_test(NAME frame_app_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/AllocatorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/AppBaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ErrorLogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/HoldersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ThreadTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/TimerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/WindowTest.cpp
  LIBS tove_frame)
