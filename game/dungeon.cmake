# The game program. Until the game's own flow exists its application is the
# frame's default one: a window, the message pump, closing ends the program.
add_executable(Dungeon
  ${CMAKE_CURRENT_LIST_DIR}/app/WinMain.cpp)
target_link_libraries(Dungeon PRIVATE tove_frame)
set_target_properties(Dungeon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/game)

if(TOVE_TESTS)
  # Starts the program headless, checks that a second start leaves at once
  # while the first runs, and that a close request ends the first cleanly.
  add_test(NAME game_dungeon_start_and_close
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/app/tests/start_and_close.sh $<TARGET_FILE:Dungeon>)
  set_tests_properties(game_dungeon_start_and_close PROPERTIES
    ENVIRONMENT "${TOVE_TEST_ENV}" TIMEOUT 60 LABELS game)
endif()
