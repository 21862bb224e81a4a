# The layer check (cmake/ToveIncludeCheck.cmake) on small throw-away
# folders: each case writes one file and must pass or fail as listed.
# Run with -DMODULE=<ToveIncludeCheck.cmake> [-DWORK=<folder>].
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CaseRun.cmake)
tove_case_needs(IncludeCheckTest MODULE WORK)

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
  tove_case_judge(${name} ${root} "${expect}" "${rc}" "${err}")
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

tove_case_finish("include check")
