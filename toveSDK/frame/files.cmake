# Files and archives, LZSS, the text-definition reader, Shift-JIS helpers,
# folder walking, random numbers and the cosine table.
target_sources(tove_frame PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/File.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LZSS.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StringHelpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextDefine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Rand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderWalk.cpp)
target_link_libraries(tove_frame PUBLIC tove_platform_fs)

tove_test(NAME frame_files_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/FileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/LZSSTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/StringHelpersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/TextDefineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/RandTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/FolderWalkTest.cpp
  LIBS tove_frame)
