# The layer check (cmake/ToveIncludeCheck.cmake) on small throw-away
# folders: each case writes one file and must pass or fail as listed.
# Run with -DMODULE=<ToveIncludeCheck.cmake> -DWORK=<folder>.
cmake_minimum_required(VERSION 3.25)

foreach(v MODULE WORK)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "IncludeCheckTest needs -D${v}=...")
  endif()
endforeach()

# case_run(name expect file text): the folder is WORK/<name>/lib; the check
# forbids "platform/" and "toveSDK/draw/" and includes that name no folder.
# expect: "ok" or the text the failure must hold.
function(case_run name expect file text)
  set(root ${WORK}/${name})
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/lib/${file} "${text}")
  file(WRITE ${root}/lib/Clean.h "#pragma once\n#include <cstdint>\n#include \"lib/Other.h\"\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DDIR=${root}/lib -DROOT=${root} -DFORBID=platform/,toveSDK/draw/ -DBARE=ON -P ${MODULE}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(fault "")
  if(expect STREQUAL "ok")
    if(NOT rc EQUAL 0)
      set(fault "failed on an allowed include:\n${err}")
    endif()
  elseif(rc EQUAL 0)
    set(fault "passed over a forbidden include")
  else()
    string(FIND "${err}" "${expect}" at)
    if(at EQUAL -1)
      set(fault "the failure does not name \"${expect}\":\n${err}")
    endif()
  endif()
  if(fault STREQUAL "")
    message(STATUS "${name}: as expected")
    file(REMOVE_RECURSE ${root})
  else()
    message(SEND_ERROR "${name}: ${fault}")
    set_property(GLOBAL APPEND PROPERTY failed_cases ${name})
  endif()
endfunction()

case_run(allowed "ok" Pixels.cpp
  "#include \"lib/Clean.h\"\n#include \"base/WinTypes.h\"\n// #include is only a word here: platform/x.h\n")
case_run(quoted "lib/Walk.h: platform/core/wintypes.h" Walk.h
  "#pragma once\n#include \"platform/core/wintypes.h\"\n")
case_run(angled_in_sub_folder "lib/tests/Model.h: toveSDK/draw/FastPlane.h" tests/Model.h
  "#  include <toveSDK/draw/FastPlane.h>\n")
case_run(relative "lib/Blend.cpp: toveSDK/draw/Font.h" Blend.cpp
  "#include \"../toveSDK/draw/Font.h\"\n")
case_run(no_folder "lib/Input.cpp: Keyboard.h" Input.cpp
  "#include <vector>\n#include \"Keyboard.h\"\n")

get_property(failed GLOBAL PROPERTY failed_cases)
if(failed)
  message(FATAL_ERROR "include check cases failed: ${failed}")
endif()
