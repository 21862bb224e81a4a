# The screen pictures: cockpit, glyph sheet, cursors, opening, title and
# option screens, town and quest selection, character sheets, network town,
# faces.
target_sources(tovedata PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ScreensArt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreensPlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreensCursors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreensFaces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreensScenery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreensTitle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreensTown.cpp)
