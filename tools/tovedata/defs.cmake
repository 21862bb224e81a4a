# DEFS area of the data generator: the definition files of classes and items
# and the shop's catalogue (from the UTF-8 sources in data/define/), and the
# packaging step (data/define shipped as its archive, the class file
# scrambled). The checks over the whole generated folder live in data/tests/.
target_sources(tovedata PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Definitions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Package.cpp)

# The two makers run on small source folders of the test's own (the
# program's path is compiled in); the text checked against iconv.
tove_test(NAME tovedata_defs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/DefinitionsMakerTest.cpp
  LIBS tove_frame)
if(TARGET tovedata_defs_test)
  target_compile_definitions(tovedata_defs_test PRIVATE TOVEDATA_PROGRAM="$<TARGET_FILE:tovedata>")
  add_dependencies(tovedata_defs_test tovedata)
endif()
