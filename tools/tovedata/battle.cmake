# BATTLE area of the data generator: the enemy roster and every picture the
# battle draws (enemies, hit and effect pictures, sparkle, slash strokes,
# treasure boxes).
target_sources(tovedata PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BattleArt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BattleEffects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BattlePictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EnemyArt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EnemyArtAbyss.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EnemyArtDeep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EnemyPictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EnemyRoster.cpp)

tove_test(NAME tovedata_battle_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/BattlePicturesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/EnemyRosterTest.cpp
  LIBS tove_rules)
# The picture checks run the generator's battle makers.
if(TARGET tovedata_battle_test)
  add_dependencies(tovedata_battle_test tovedata)
endif()
