# FLOORS area of the data generator: the quest lists, the floor maps and the
# pictures the floors show (wall sets, backdrops, floor marks).
target_sources(tovedata PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/QuestFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FloorMaps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FloorPictures.cpp)
