# DEFS area of the data generator: the definition files of classes and items
# and the shop's catalogue (from the UTF-8 sources in data/define/), and the
# packaging step (data/define shipped as its archive, the class file
# scrambled). The checks over the whole generated folder live in data/tests/.
target_sources(tovedata PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Definitions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Package.cpp)
