# The configure without the tests' X server (cmake/Tove.cmake): a throw-away
# project of three test programs, two of them under an X server of their
# own (XVFB), is configured with Xvfb or xauth pointed at a file that is not
# there. The two are left out, and one warning names the missing program,
# the groups (a program under an X server is of the desktop group) and the
# programs; with both programs there (when this machine has them) nothing
# is left out and nothing is said. A configure that finds them only outside
# PATH has its tests' sessions run those, with a PATH whose Xvfb and xauth
# fail; its tests under an X server, of a program (XVFB) and of a command
# (tove_add_test's ON_X), are the desktop group and name themselves, as the
# run's check of the group wants. A test of ON_X without an X server runs
# outside the group. Then the tree itself is configured without Xvfb: it
# configures, and says it leaves the desktop group out.
# Run with -DMODULES=<cmake folder> [-DWORK=<folder>] -DGENERATOR=<name>
# -DSOURCE=<the tree>.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CaseRun.cmake)
tove_case_needs(XServerCheckTest MODULES WORK GENERATOR SOURCE)

# case_run(name expect [cmake arguments]): expect "ok" (no warning, every
# program built) or the text the warning must hold (and the two programs
# under an X server not built).
function(case_run name expect)
  set(dir ${WORK}/${name})
  tove_kit_project(${dir} x_server_case
    "tove_test(NAME windowed_test SOURCES t.cpp LABELS desktop game XVFB)\n"
    "tove_test(NAME plain_x_test SOURCES t.cpp XVFB)\n"
    "tove_test(NAME headless_test SOURCES t.cpp LABELS game)\n"
    "tove_add_test(NAME on_x_script COMMAND true ON_X)")
  file(WRITE ${dir}/src/t.cpp "int main() { return 0; }\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${dir}/src -B ${dir}/build -G ${GENERATOR} ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${err}")
  set(fault "")
  if(NOT rc EQUAL 0)
    set(fault "the configure failed:\n${err}")
  else()
    file(READ ${dir}/build/build.ninja ninja)
    # A program's link step (which also writes the list of its tests).
    string(REGEX MATCH "\nbuild windowed_test[ :]" windowed "${ninja}")
    string(REGEX MATCH "\nbuild headless_test[ :]" headless "${ninja}")
    # A test of tove_add_test's ON_X is there either way, of the desktop
    # group only where it gets an X server.
    file(READ ${dir}/build/CTestTestfile.cmake tests)
    string(REGEX MATCH "set_tests_properties\\(\\[=\\[on_x_script\\]=\\] PROPERTIES [^\n]*" script "${tests}")
    string(FIND "${script}" "LABELS \"desktop\"" on_desktop)
    if(NOT headless)
      set(fault "the program without an X server is not built")
    elseif(NOT script)
      set(fault "the test on X of tove_add_test is not there:\n${tests}")
    elseif(expect STREQUAL "ok" AND on_desktop EQUAL -1)
      set(fault "the test on X of tove_add_test is not of the desktop group: ${script}")
    elseif(NOT expect STREQUAL "ok" AND NOT on_desktop EQUAL -1)
      set(fault "the test on X of tove_add_test is of the desktop group without an X server: ${script}")
    elseif(expect STREQUAL "ok")
      if(NOT windowed)
        set(fault "a program under an X server is not built")
      elseif(flat MATCHES "left out")
        set(fault "a warning came:\n${err}")
      endif()
    elseif(windowed)
      set(fault "a program under an X server is built without ${ARGN}")
    else()
      tove_case_lacks(fault "${flat}" "${expect}" warning "${err}")
    endif()
  endif()
  tove_case_verdict(${name} ${dir} "${fault}")
endfunction()

set(left "the 2 test programs that run under an X server of their own are left out, with the tests of the groups desktop, game: windowed_test, plain_x_test.")
case_run(no_xvfb "Xvfb not found (packages xvfb and xauth, scripts/deps run test): ${left}"
  -DTOVE_XVFB=${WORK}/no_xvfb/missing/Xvfb)
case_run(no_xauth "xauth not found (packages xvfb and xauth, scripts/deps run test): ${left}"
  -DTOVE_XAUTH=${WORK}/no_xauth/missing/xauth)
case_run(neither "Xvfb and xauth not found"
  -DTOVE_XVFB=${WORK}/neither/missing/Xvfb -DTOVE_XAUTH=${WORK}/neither/missing/xauth)
find_program(xvfb Xvfb)
find_program(xauth xauth)
if(xvfb AND xauth)
  case_run(both "ok")
else()
  message(STATUS "both: not run, this machine has no Xvfb or no xauth")
endif()

# Xvfb and xauth found only in a folder of the configure's program path
# (stand-ins that note their use and run the real ones), and the test run
# with a PATH whose Xvfb and xauth fail: a test under an X server passes,
# on the configure's programs.
set(dir ${WORK}/off_path)
if(xvfb AND xauth)
  tove_kit_project(${dir} x_server_case "tove_test(NAME on_x_test SOURCES x.cpp XVFB)\n"
    "tove_add_test(NAME on_x_script COMMAND \${TOVE_XVFB_SESSION} sh -c [[test -n \"$DISPLAY\"]] ON_X)")
  file(WRITE ${dir}/src/x.cpp "#include <gtest/gtest.h>\n#include <cstdlib>\n"
    "TEST(OnX, HasADisplay) { EXPECT_NE(std::getenv(\"DISPLAY\"), nullptr); }\n")
  foreach(program IN ITEMS Xvfb xauth)
    string(TOLOWER ${program} real)
    file(WRITE ${dir}/found/${program} "#!/bin/sh\necho >>'${dir}/used-${program}'\nexec '${${real}}' \"$@\"\n")
    file(WRITE ${dir}/decoys/${program} "#!/bin/sh\necho 'the ${program} on PATH was run' >&2\nexit 1\n")
  endforeach()
  file(CHMOD ${dir}/found/Xvfb ${dir}/found/xauth ${dir}/decoys/Xvfb ${dir}/decoys/xauth
       PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(decoyed ${CMAKE_COMMAND} -E env "PATH=${dir}/decoys:$ENV{PATH}")
  set(step configure)
  execute_process(
    COMMAND ${decoyed} ${CMAKE_COMMAND} -S ${dir}/src -B ${dir}/build -G ${GENERATOR} -DCMAKE_PROGRAM_PATH=${dir}/found
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0)
    set(step build)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir}/build RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  set(desktop_tests "")
  if(rc EQUAL 0)
    # The desktop group as CI takes it (scripts/test): by the labels.
    set(step "list of the tests")
    execute_process(COMMAND ${decoyed} ${SOURCE}/scripts/leftovers run ${dir}/build --
                            ctest --test-dir ${dir}/build --show-only=json-v1
      RESULT_VARIABLE rc OUTPUT_VARIABLE json ERROR_VARIABLE err)
  endif()
  if(rc EQUAL 0)
    string(JSON count LENGTH "${json}" tests)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON name GET "${json}" tests ${i} name)
      string(JSON labels ERROR_VARIABLE none GET "${json}" tests ${i} properties)
      if(labels MATCHES "\"LABELS\"[^]]*\"desktop\"")
        list(APPEND desktop_tests ${name})
      endif()
    endforeach()
    list(JOIN desktop_tests "\n" listed)
    file(WRITE ${dir}/desktop-tests.txt "${listed}\n")
    set(step "test under an X server")
    # A test run of its own (its displays are recorded there, by their
    # tests), which fails a display taken by a test outside the desktop
    # group or by one that does not name itself.
    execute_process(COMMAND ${decoyed} ${SOURCE}/scripts/leftovers run ${dir}/build
                            --desktop-tests ${dir}/desktop-tests.txt --
                            ctest --test-dir ${dir}/build --output-on-failure
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  set(fault "")
  if(NOT rc EQUAL 0)
    set(fault "the ${step} failed:\n${out}${err}")
  elseif(NOT desktop_tests STREQUAL "OnX.HasADisplay;on_x_script")
    set(fault "the desktop group is not the two tests under an X server: ${desktop_tests}")
  elseif(NOT out MATCHES "100% tests passed, 0 tests failed out of 2\n")
    set(fault "the test under an X server did not run:\n${out}${err}")
  elseif(NOT EXISTS ${dir}/used-Xvfb OR NOT EXISTS ${dir}/used-xauth)
    set(fault "the session did not run the configure's Xvfb and xauth:\n${out}")
  endif()
  tove_case_verdict(off_path ${dir} "${fault}")
else()
  message(STATUS "off_path: not run, this machine has no Xvfb or no xauth")
endif()

# The tree: a program of its own under an X server gone from the build, and
# nothing of the configure refers to one that is (a target's settings).
set(dir ${WORK}/tree)
file(REMOVE_RECURSE ${dir})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${dir} -G ${GENERATOR} -DTOVE_XVFB=${dir}/missing/Xvfb
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${err}")
set(fault "")
if(NOT rc EQUAL 0)
  set(fault "the configure without Xvfb failed:\n${err}")
elseif(NOT flat MATCHES "Xvfb not found .* left out, with the tests of the groups [^:]*desktop[^:]*: .*game_desktop_test")
  set(fault "the configure does not say it leaves the desktop group out:\n${err}")
endif()
tove_case_verdict(tree ${dir} "${fault}")

tove_case_finish("X server check")
