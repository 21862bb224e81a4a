# FLOORS area of the data generator: the quest lists, the floor maps and the
# pictures the floors show (wall sets, backdrops, floor marks).
target_sources(tovedata PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/QuestFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FloorMaps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FloorPictures.cpp)

# The floors' own checks read the folder the build made (the gamedata step)
# with a floor map reader of their own. The clang fuzzing build makes no
# data folder.
if(TARGET gamedata)
  tove_test(NAME tovedata_floors_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/FloorMapsTest.cpp
    LIBS tove_rules tove_platform_fs)
  if(TARGET tovedata_floors_test)
    target_compile_definitions(tovedata_floors_test PRIVATE
      TOVE_GAMEDATA_DIR="${CMAKE_BINARY_DIR}/gamedata"
      TOVE_DATA_SOURCE_DIR="${CMAKE_SOURCE_DIR}/data"
      TOVEDATA_PROGRAM="$<TARGET_FILE:tovedata>")
    add_dependencies(tovedata_floors_test tovedata gamedata)
  endif()
endif()
