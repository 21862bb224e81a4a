# The part the script tests of the configure-time checks share: each case
# runs one command over its own throw-away folder, and its result is judged
# against what the case expects. Included by the test scripts of this folder
# (run with cmake -P).
include_guard(GLOBAL)

# tove_case_needs(script var...): stops unless every -D<var>=... was given.
# WORK, the folder of the cases, is a fresh one in the test run's temporary
# folder (TMPDIR) unless it is given: each run has its own, so the same
# script in two runs of a build folder does not share it. It is removed
# when every case came out as expected.
function(tove_case_needs script)
  if(NOT DEFINED WORK)
    if(NOT DEFINED ENV{TMPDIR})
      message(FATAL_ERROR "${script} needs -DWORK=... or TMPDIR (the test run's temporary folder)")
    endif()
    string(RANDOM LENGTH 6 _suffix)
    set(WORK $ENV{TMPDIR}/${script}.${_suffix} PARENT_SCOPE)
    set(WORK $ENV{TMPDIR}/${script}.${_suffix})
  endif()
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  set_property(GLOBAL PROPERTY tove_case_work ${WORK})
  # The cases' programs have a runtime folder of their own here: ccache
  # makes its folder in the runtime folder ($XDG_RUNTIME_DIR/ccache-tmp,
  # also when it is told another) and keeps it, and the test run checks its
  # runtime folder as it does its temporary folder.
  # Once the cases' folder has gone (tove_case_finish), the run's again.
  if(DEFINED ENV{XDG_RUNTIME_DIR})
    set_property(GLOBAL PROPERTY tove_case_runtime "$ENV{XDG_RUNTIME_DIR}")
  endif()
  file(MAKE_DIRECTORY ${WORK}/.runtime)
  file(CHMOD ${WORK}/.runtime PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(ENV{XDG_RUNTIME_DIR} ${WORK}/.runtime)
  foreach(v IN LISTS ARGN)
    if(NOT DEFINED ${v})
      message(FATAL_ERROR "${script} needs -D${v}=...")
    endif()
  endforeach()
endfunction()

# tove_case_project(folder name languages body...): a fresh throw-away
# project in folder/src, its CMakeLists.txt the CMake version, the project
# and its languages, then the body's lines (its pieces joined as they are).
function(tove_case_project folder name languages)
  string(JOIN "" body ${ARGN})
  file(REMOVE_RECURSE ${folder})
  file(WRITE ${folder}/src/CMakeLists.txt
    "cmake_minimum_required(VERSION 3.25)\n"
    "project(${name} LANGUAGES ${languages})\n"
    "${body}\n")
endfunction()

# tove_kit_project(folder name line...): a throw-away project on the tree's
# cmake modules (Tove.cmake, from MODULES), with a stand-in for the test kit
# and the lines given.
function(tove_kit_project folder name)
  tove_case_project(${folder} ${name} "C CXX"
    "set(TOVE_TESTS ON)\n"
    "set(TOVE_BENCH OFF)\n"
    "list(APPEND CMAKE_MODULE_PATH \"${MODULES}\")\n"
    "include(Tove)\n"
    "enable_testing()\n"
    "add_library(tove_testing INTERFACE)\n"
    ${ARGN})
endfunction()

# tove_case_verdict(name folder fault): a case whose fault is empty came out
# as expected and has its folder removed; one with a fault is reported and
# its folder kept.
function(tove_case_verdict name folder fault)
  if(fault STREQUAL "")
    message(STATUS "${name}: as expected")
    file(REMOVE_RECURSE ${folder})
  else()
    message(SEND_ERROR "${name}: ${fault}")
    set_property(GLOBAL APPEND PROPERTY tove_failed_cases ${name})
  endif()
endfunction()

# tove_case_lacks(out flat expect what err): the fault of an output (err;
# flat: the same with runs of blanks and line ends read as one blank) that
# does not hold `expect`, in `out`; empty when it holds it. what: "failure",
# "warning".
function(tove_case_lacks out flat expect what err)
  string(FIND "${flat}" "${expect}" at)
  if(at EQUAL -1)
    set(${out} "the ${what} does not name \"${expect}\":\n${err}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# tove_case_judge(name folder expect rc err [MARK regex]): the verdict on
# one case. expect "ok": the command must succeed. Otherwise it must fail,
# and its error output (runs of blanks and line ends read as one blank)
# must hold `expect` and match MARK, the sign that it failed for the
# checked reason and not another. A case that comes out as expected has its
# folder removed; one that does not is reported and its folder kept.
function(tove_case_judge name folder expect rc err)
  cmake_parse_arguments(J "" "MARK" "" ${ARGN})
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${err}")
  set(fault "")
  if(expect STREQUAL "ok")
    if(NOT rc EQUAL 0)
      set(fault "failed, but should pass:\n${err}")
    endif()
  elseif(rc EQUAL 0)
    set(fault "passed, but should fail naming ${expect}")
  elseif(J_MARK AND NOT flat MATCHES "${J_MARK}")
    set(fault "failed for another reason:\n${err}")
  else()
    tove_case_lacks(fault "${flat}" "${expect}" failure "${err}")
  endif()
  tove_case_verdict(${name} ${folder} "${fault}")
endfunction()

# tove_case_finish(what [MORE]): fails the script when a case came out
# otherwise. MORE: more cases follow (their programs keep the cases'
# runtime folder); else the cases' folder goes when they left nothing.
function(tove_case_finish what)
  get_property(failed GLOBAL PROPERTY tove_failed_cases)
  if(failed)
    message(FATAL_ERROR "${what} cases failed: ${failed}")
  endif()
  if("MORE" IN_LIST ARGN)
    return()
  endif()
  get_property(work GLOBAL PROPERTY tove_case_work)
  file(GLOB left LIST_DIRECTORIES true ${work}/*)
  list(REMOVE_ITEM left ${work}/.runtime)
  if(NOT left)
    file(REMOVE_RECURSE ${work})
    get_property(runtime GLOBAL PROPERTY tove_case_runtime)
    if(runtime)
      set(ENV{XDG_RUNTIME_DIR} ${runtime})
    else()
      unset(ENV{XDG_RUNTIME_DIR})
    endif()
  endif()
endfunction()
