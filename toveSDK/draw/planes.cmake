# Planes, display manager, clipping and lookup tables, copies and fills.
target_sources(tove_draw PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PlaneBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SurfaceInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/COM.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FastPlane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FastPlaneDIB.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FastDraw.cpp)
target_link_libraries(tove_draw PUBLIC tove_frame tove_kernels tove_platform_video tove_platform_gdi)

tove_test(NAME draw_planes_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/ClipBlitRect_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/PlaneBase_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/FastPlane_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/FastDraw_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/FastPlaneLoad_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/FastDrawWindow_test.cpp
  LIBS tove_draw)
