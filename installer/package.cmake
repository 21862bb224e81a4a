# The package of our game, made by every build: build/installer/package/
# holds the install program, "UNINST.UIS" and the game's files (the Dungeon
# program when the build has one, a read-me, and every file of the game's
# data folder when the build makes one).
set(TOVE_PACKAGE_DIR ${CMAKE_CURRENT_BINARY_DIR}/package)
set(TOVE_PACKAGE_DUNGEON ${CMAKE_BINARY_DIR}/game/Dungeon)
# The data folder is made by the target gamedata of data/ (configured before
# installer/: directories go in name order); the clang fuzzing build has none,
# and its package goes without data.
set(TOVE_PACKAGE_DATA_ARGS)
set(TOVE_PACKAGE_DATA_DEPENDS)
if(TARGET gamedata)
  set(TOVE_PACKAGE_DATA_ARGS -DDATA=${CMAKE_BINARY_DIR}/gamedata/data -DSETUP=${CMAKE_BINARY_DIR}/gamedata/setup)
  set(TOVE_PACKAGE_DATA_DEPENDS ${CMAKE_BINARY_DIR}/gamedata/data.stamp)
endif()
# Made again only when one of its inputs changed (the stamp is its output):
# a build with nothing new does not touch the package.
set(TOVE_PACKAGE_STAMP ${CMAKE_CURRENT_BINARY_DIR}/package.stamp)
add_custom_command(OUTPUT ${TOVE_PACKAGE_STAMP}
  COMMAND ${CMAKE_COMMAND} -DINSTALLER=$<TARGET_FILE:tove_install> -DDUNGEON=${TOVE_PACKAGE_DUNGEON}
          -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/package -DOUT=${TOVE_PACKAGE_DIR} ${TOVE_PACKAGE_DATA_ARGS}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/package/MakePackage.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${TOVE_PACKAGE_STAMP}
  DEPENDS tove_install ${CMAKE_CURRENT_SOURCE_DIR}/package/MakePackage.cmake ${CMAKE_CURRENT_SOURCE_DIR}/package/README.txt
          ${TOVE_PACKAGE_DATA_DEPENDS} $<$<TARGET_EXISTS:Dungeon>:${TOVE_PACKAGE_DUNGEON}>
  COMMENT "Package of the game for the installer"
  VERBATIM)
add_custom_target(tove_package ALL DEPENDS ${TOVE_PACKAGE_STAMP})
if(TARGET gamedata)
  add_dependencies(tove_package gamedata)
endif()

# The game program is someone else's target and may come later in the
# configure, or not at all: wait for every executable of game/ that builds a
# program named Dungeon.
function(_tove_package_wait_in dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(out ${t} OUTPUT_NAME)
    if(type STREQUAL "EXECUTABLE" AND (t STREQUAL "Dungeon" OR out STREQUAL "Dungeon"))
      add_dependencies(tove_package ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d IN LISTS subdirs)
    _tove_package_wait_in(${d})
  endforeach()
endfunction()
function(_tove_package_wait_for_game)
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/game AND EXISTS ${CMAKE_SOURCE_DIR}/game/CMakeLists.txt)
    _tove_package_wait_in(${CMAKE_SOURCE_DIR}/game)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _tove_package_wait_for_game)

if(TOVE_TESTS)
  add_test(NAME installer_package
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/package_test.py ${TOVE_PACKAGE_DIR})
  set_tests_properties(installer_package PROPERTIES TIMEOUT 60 LABELS installer)
  if(TARGET gamedata)
    # The data folder arrives whole under the install folder and leaves with
    # the uninstall; compared byte for byte with build/gamedata/data.
    add_test(NAME installer_package_data
      COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/package_data_test.py ${TOVE_PACKAGE_DIR}
              ${CMAKE_BINARY_DIR}/gamedata/data ${CMAKE_COMMAND} ${CMAKE_CURRENT_SOURCE_DIR}/package/MakePackage.cmake
              ${CMAKE_CURRENT_SOURCE_DIR}/package $<TARGET_FILE:tove_install>)
    set_tests_properties(installer_package_data PROPERTIES TIMEOUT 60 LABELS installer)
  endif()
endif()
