# Network play: what a peer sends, through the line buffer, the host's and the
# client's reading of the protocol and every message parser.
tove_fuzz(NAME net_lines_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_lines_fuzz.cpp
  LIBS tove_net_protocol tove_net_socket)
