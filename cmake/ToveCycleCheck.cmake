# The project's own libraries form a line (platform, frame, kernels, then
# draw and sound): no library may reach itself through what it links. At the
# end of the top-level configure, when every target exists, CMake's own
# dependency graph is walked and a cycle fails the configure, naming it.
#
# Included once from the top level (cmake/Tove.cmake); a project that
# includes it gets the check for free.
include_guard(GLOBAL)

# Every library target defined in `dir` and the directories below it.
function(_tove_cycle_libraries dir out)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT|INTERFACE)_LIBRARY$")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d IN LISTS subdirs)
    _tove_cycle_libraries(${d} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The project's libraries `lib` links, privately or in its interface. Link
# items may be wrapped in generator expressions ($<LINK_ONLY:x>,
# $<BUILD_INTERFACE:x>, $<$<CONFIG:Debug>:x>, ...) or carry CMake's
# directory markers (::@...): every word of an item that names one of the
# project's libraries (or an alias of one) counts.
function(_tove_cycle_edges lib libraries out)
  set(edges)
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(items ${lib} ${property})
    if(NOT items)
      continue()
    endif()
    foreach(item IN LISTS items)
      # "::" belongs to names (Tove::frame); a single ":" ends an expression's head.
      string(REPLACE "::" "%SCOPE%" words "${item}")
      string(REGEX REPLACE "[$<>:,]+" ";" words "${words}")
      string(REPLACE "%SCOPE%" "::" words "${words}")
      foreach(word IN LISTS words)
        if(word STREQUAL "" OR NOT TARGET ${word})
          continue()
        endif()
        get_target_property(aliased ${word} ALIASED_TARGET)
        if(aliased)
          set(word ${aliased})
        endif()
        if(word IN_LIST libraries AND NOT word IN_LIST edges)
          list(APPEND edges ${word})
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out} ${edges} PARENT_SCOPE)
endfunction()

# Depth-first walk from `lib`; `path` is the chain of libraries open above it.
function(_tove_cycle_visit lib path)
  get_property(state GLOBAL PROPERTY _TOVE_CYCLE_STATE_${lib})
  if(state STREQUAL "done")
    return()
  endif()
  if(state STREQUAL "open")
    list(FIND path ${lib} at)
    list(SUBLIST path ${at} -1 loop)
    list(APPEND loop ${lib})
    list(JOIN loop " -> " text)
    message(FATAL_ERROR "Library dependency cycle between the project's own libraries: ${text}\n"
                        "Move the piece that closes the loop to the lower library.")
  endif()
  set_property(GLOBAL PROPERTY _TOVE_CYCLE_STATE_${lib} open)
  list(APPEND path ${lib})
  get_property(edges GLOBAL PROPERTY _TOVE_CYCLE_EDGES_${lib})
  foreach(next IN LISTS edges)
    _tove_cycle_visit(${next} "${path}")
  endforeach()
  set_property(GLOBAL PROPERTY _TOVE_CYCLE_STATE_${lib} done)
endfunction()

function(tove_check_library_cycles)
  _tove_cycle_libraries(${CMAKE_SOURCE_DIR} libraries)
  list(SORT libraries)
  foreach(lib IN LISTS libraries)
    _tove_cycle_edges(${lib} "${libraries}" edges)
    set_property(GLOBAL PROPERTY _TOVE_CYCLE_EDGES_${lib} ${edges})
    set_property(GLOBAL PROPERTY _TOVE_CYCLE_STATE_${lib})
  endforeach()
  foreach(lib IN LISTS libraries)
    _tove_cycle_visit(${lib} "")
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tove_check_library_cycles)
