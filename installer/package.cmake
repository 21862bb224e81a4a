# The package of our game, made by every build: build/installer/package/
# holds the install program, "UNINST.UIS" and the game's files (the Dungeon
# program when the build has one, and a read-me).
set(TOVE_PACKAGE_DIR ${CMAKE_CURRENT_BINARY_DIR}/package)
set(TOVE_PACKAGE_DUNGEON ${CMAKE_BINARY_DIR}/game/Dungeon)
add_custom_target(tove_package ALL
  COMMAND ${CMAKE_COMMAND} -DINSTALLER=$<TARGET_FILE:tove_install> -DDUNGEON=${TOVE_PACKAGE_DUNGEON}
          -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/package -DOUT=${TOVE_PACKAGE_DIR}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/package/MakePackage.cmake
  DEPENDS tove_install ${CMAKE_CURRENT_SOURCE_DIR}/package/MakePackage.cmake ${CMAKE_CURRENT_SOURCE_DIR}/package/README.txt
  COMMENT "Package of the game for the installer"
  VERBATIM)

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
endif()
