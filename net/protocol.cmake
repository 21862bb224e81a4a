# The wire format of network play: request and reply blocks, message kinds.
add_library(tove_net_protocol STATIC ${CMAKE_CURRENT_LIST_DIR}/NetProtocol.cpp)
target_link_libraries(tove_net_protocol PUBLIC tove_frame)

tove_test(NAME net_protocol_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/NetProtocol_test.cpp
  LIBS tove_net_protocol
  TIMEOUT 60)
