# The test command as CI runs it (.ci/run, scripts/test, with the scripts
# they call, no packages to install, and the X server session), on throw-away trees of a test or
# two: a run whose tests pass and leave nothing passes; a run whose test
# passes but leaves a file in the run's temporary folder fails, naming the
# file; CI fails a build without a desktop group, and one with a test on an
# X server of its own outside that group (before it runs). The first case
# that comes out otherwise stops the script.
# Run with -DSOURCE=<the tree> -DWORK=<folder>.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CaseRun.cmake)
tove_case_needs(TestCommandTest SOURCE WORK)

# case_run(name expect test...): a tree whose CMakeLists has the given
# lines (its tests), run by .ci/run; expect "ok" or the text its failure
# must hold. The fuzz build of the run (clang) has no tests. What the
# caller's environment says of the run (CI, sanitizers, coverage, the
# fuzzing time) is left out.
function(case_run name expect)
  set(dir ${WORK}/${name})
  string(JOIN "\n" tests ${ARGN})
  tove_case_project(${dir} test_command_case NONE
    "enable_testing()\n"
    "if(TOVE_FUZZ)\n"
    "  return()\n"
    "endif()\n"
    "${tests}")
  file(COPY ${SOURCE}/.ci/run DESTINATION ${dir}/src/.ci)
  file(COPY ${SOURCE}/scripts/test ${SOURCE}/scripts/leftovers ${SOURCE}/scripts/build ${SOURCE}/scripts/deps
       DESTINATION ${dir}/src/scripts)
  file(COPY ${SOURCE}/testing/xvfb-session DESTINATION ${dir}/src/testing)
  file(WRITE ${dir}/src/scripts/packages/run.txt "")
  file(WRITE ${dir}/src/scripts/packages/test.txt "")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=TOVE_CI --unset=TOVE_SANITIZE --unset=TOVE_COVERAGE
            --unset=TOVE_FUZZ_SECONDS TOVE_JOBS=2 ${dir}/src/.ci/run
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  tove_case_judge(${name} ${dir} "${expect}" "${rc}" "${out}${err}")
  tove_case_finish("Test command")
endfunction()

set(desktop [[add_test(NAME on_desktop COMMAND true)
set_tests_properties(on_desktop PROPERTIES LABELS desktop)]])
case_run(passes ok ${desktop})
case_run(leaves "The tests left these behind: in the run's folder: ${WORK}/leaves/src/build/test-run/tmp/left-behind"
  ${desktop}
  [[add_test(NAME leaves COMMAND sh -c "echo x >$TMPDIR/left-behind")]])
case_run(no_desktop "scripts/test: the desktop group has no tests in ${WORK}/no_desktop/src/build"
  [[add_test(NAME headless COMMAND true)]])
case_run(unlabelled "are not of the desktop group (LABELS desktop): on_x"
  ${desktop}
  [[add_test(NAME on_x COMMAND ${CMAKE_SOURCE_DIR}/testing/xvfb-session true)]])
