# Network play: line round trips (direct, through squid, and plain sockets as
# the peer) and the poll thread's processor time with idle sockets.
tove_bench(NAME net_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_link.cpp
  LIBS tove_net_protocol tove_net_socket tove_socket_testkit)
