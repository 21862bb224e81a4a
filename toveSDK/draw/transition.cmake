# Transition blits (screen transitions drawn through the plane interface).
target_sources(tove_draw PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TransBlt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransBltRandom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransBltEffect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransBltCatalogue.cpp)
tove_test(NAME draw_transition_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/TransBlt_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/TransBltRandom_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/TransBltEffect_test.cpp
  LIBS tove_draw tove_frame)
