# The game's frames on the generated data: title and opening frames beside
# SDL2's own blit-scale-present, the doubling beside memcpy, the start-up
# time and the title loop's frame-period jitter.
tove_pkg(SDL2 sdl2)
tove_bench(NAME bench_game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_frames.cpp
  LIBS tove_game_flow tove_platform_video PkgConfig::SDL2)
if(TARGET bench_game)
  target_compile_definitions(bench_game PRIVATE TOVE_GAMEDATA_DIR="${CMAKE_BINARY_DIR}/gamedata")
  # The data folder's target is made later (data/ comes after bench/).
  add_dependencies(bench_game gamedata)
endif()
