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
  ${CMAKE_CURRENT_LIST_DIR}/ScreensTown.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SetupPictures.cpp)

# The pictures checked against the game's places, keys and glyph rectangles
# (the clang fuzzing build keeps UTF-8 literals and makes no data folder).
if(NOT TOVE_FUZZ)
  tove_test(NAME tovedata_screens_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/ScreensPicturesTest.cpp)
  if(TARGET tovedata_screens_test)
    add_dependencies(tovedata_screens_test tovedata)
    target_compile_definitions(tovedata_screens_test PRIVATE
      TOVEDATA_PROGRAM="$<TARGET_FILE:tovedata>"
      TOVE_DATA_SOURCE="${PROJECT_SOURCE_DIR}/data")
  endif()
endif()
