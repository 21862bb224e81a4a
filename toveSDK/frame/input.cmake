# Input: key state buffers, the DirectInput keyboard and the shared
# DirectInput object; the mouse; the joysticks (multimedia functions and
# DirectInput, with the DirectInput joystick table).
target_sources(tove_frame PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/KeyBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Keyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mouse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JoyStick.cpp)
target_link_libraries(tove_frame PUBLIC tove_platform_input)

tove_test(NAME frame_input_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/InputKeyBaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/InputKeyboardTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/InputMouseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/InputJoyStickTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/InputDIJoyStickTest.cpp
  LIBS tove_frame)
