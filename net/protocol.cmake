# The wire format of network play: request and reply blocks, message kinds.
add_library(tove_net_protocol STATIC ${CMAKE_CURRENT_LIST_DIR}/NetProtocol.cpp)
target_link_libraries(tove_net_protocol PUBLIC tove_frame)

tove_test(NAME net_protocol_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/NetProtocolTest.cpp
  LIBS tove_net_protocol
  TIMEOUT 60)

# The protocol over real connections: our host and client, curl and Python's
# http.client as third-party clients, and squid as a real proxy.
if(TOVE_TESTS)
  tove_test(NAME net_link_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/NetLinkTest.cpp
    LIBS tove_net_protocol tove_net_socket tove_socket_testkit
    TIMEOUT 90)
endif()
