# Picture readers: BMP (own reader and loader), PNG/JPEG, and alpha pictures.
tove_fuzz(NAME dib_bmp_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/dib_bmp_fuzz.cpp LIBS tove_draw)
tove_fuzz(NAME dib_picture_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/dib_picture_fuzz.cpp LIBS tove_platform_image)
tove_fuzz(NAME dib_kfa_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/dib_kfa_fuzz.cpp LIBS tove_draw)
tove_fuzz(NAME dib_geometry_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/dib_geometry_fuzz.cpp LIBS tove_draw)
