# The test command as CI runs it (.ci/run, scripts/test, with the scripts
# they call, no packages to install, and the X server session), on
# throw-away trees of a test or two: a run whose tests pass and leave
# nothing passes; a run whose test passes but leaves a file in the run's
# temporary folder fails, naming the file; CI fails a build without a
# desktop group (before it runs), and a run where a test outside that
# group takes a display, also one that wraps the session in a shell; CI
# refuses (before it runs) a tree with a test that does not run through
# testing/in-test-run or does not name itself. And a
# checkout in a folder only its owner may enter (as /root is) runs the
# suite's tests that act as another user (squid's workers, an ordinary
# user) from the build given (BINARY). A checkout in a private folder whose
# path has a space, letters Shift-JIS lacks and a byte that is no UTF-8
# configures and builds a test program on the tree's cmake modules, and its
# run passes, the program under an X server of its own, and so do the test
# command's own tests and the kit's bench of a ctest by hand there. The
# first case that comes out otherwise stops the script.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CaseRun.cmake)
tove_case_needs(TestCommandTest SOURCE BINARY WORK)

# case_run(name expect [MARK regex] [PRIVATE] [UNDER folder] [FILE file]
# test...): a tree whose CMakeLists has the given lines (its tests), and
# the file at its top, run by .ci/run; expect "ok" or the text its failure
# must hold (and MARK match). PRIVATE: the tree is in a folder of mode
# 0700. UNDER: that folder is this one below the case's, and the runs'
# folders are in it too. The fuzz build of the run (clang) has no tests.
# What the caller's environment says of the run (CI, sanitizers, coverage,
# the fuzzing time) is left out; its runs' folders are in a folder of the
# case's own. The tree has the scripts of the test command and their test,
# the test kit's scripts and the cmake modules.
function(case_run name expect)
  cmake_parse_arguments(C "PRIVATE" "MARK;UNDER;FILE" "" ${ARGN})
  set(dir ${WORK}/${name})
  set(home ${dir})
  set(runs ${WORK}/${name}-runs)
  if(C_UNDER)
    set(home "${dir}/${C_UNDER}")
    set(runs "${home}/runs")
  endif()
  string(JOIN "\n" tests ${C_UNPARSED_ARGUMENTS})
  # As the tree's configure does (cmake/Tove.cmake): the launcher every
  # test runs through is named in the build folder, and tree_test(name
  # command...) runs a command through it, the test naming itself.
  tove_case_project(${home} test_command_case NONE
    "enable_testing()\n"
    "if(TOVE_FUZZ)\n"
    "  return()\n"
    "endif()\n"
    "set(launcher \${CMAKE_SOURCE_DIR}/testing/in-test-run)\n"
    "file(WRITE \${CMAKE_BINARY_DIR}/test-launcher \"\${launcher}\\n\")\n"
    "function(tree_test name)\n"
    "  add_test(NAME \${name} COMMAND sh \${launcher} python3 \${CMAKE_BINARY_DIR} \${ARGN})\n"
    "  set_tests_properties(\${name} PROPERTIES ENVIRONMENT TOVE_TEST_NAME=\${name})\n"
    "endfunction()\n"
    "${tests}")
  if(C_PRIVATE)
    file(CHMOD ${home} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  endif()
  file(MAKE_DIRECTORY ${runs})
  file(COPY ${SOURCE}/.ci/run DESTINATION ${home}/src/.ci)
  file(COPY ${SOURCE}/scripts/test ${SOURCE}/scripts/leftovers ${SOURCE}/scripts/build ${SOURCE}/scripts/deps
            ${SOURCE}/scripts/cp932-cc DESTINATION ${home}/src/scripts)
  file(COPY ${SOURCE}/scripts/tests/leftovers_test.py DESTINATION ${home}/src/scripts/tests)
  file(COPY ${SOURCE}/testing/xvfb-session ${SOURCE}/testing/in-test-run ${SOURCE}/testing/attach-bench
       DESTINATION ${home}/src/testing)
  file(COPY ${SOURCE}/cmake/Tove.cmake ${SOURCE}/cmake/ToveCycleCheck.cmake DESTINATION ${home}/src/cmake)
  if(C_FILE)
    file(COPY ${C_FILE} DESTINATION ${home}/src)
  endif()
  file(WRITE ${home}/src/scripts/packages/run.txt "")
  file(WRITE ${home}/src/scripts/packages/test.txt "")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=TOVE_CI --unset=TOVE_SANITIZE --unset=TOVE_COVERAGE
            --unset=TOVE_FUZZ_SECONDS TOVE_JOBS=2 TOVE_LEFTOVERS_RUNS=${runs} ${home}/src/.ci/run
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(C_MARK)
    tove_case_judge(${name} ${dir} "${expect}" "${rc}" "${out}${err}" MARK "${C_MARK}")
  else()
    tove_case_judge(${name} ${dir} "${expect}" "${rc}" "${out}${err}")
  endif()
  if(NOT EXISTS ${dir})
    file(REMOVE_RECURSE ${runs})
  endif()
  tove_case_finish("Test command" MORE)
endfunction()

set(desktop [[tree_test(on_desktop true)
set_tests_properties(on_desktop PROPERTIES LABELS desktop)]])
case_run(passes ok ${desktop})
case_run(leaves "The tests left these behind: in the run's folder: ${WORK}/leaves-runs/tove-test-run."
  MARK "tove-test-run\\.[^/ ]+/tmp/left-behind"
  ${desktop}
  [[tree_test(leaves sh -c "echo x >\"$TMPDIR/left-behind\"")]])
case_run(no_desktop "scripts/test: the desktop group has no tests in ${WORK}/no_desktop/src/build"
  [[tree_test(headless true)]])
# Known by the displays they take, whatever their command says.
case_run(unlabelled "was taken by on_x, which is not of the desktop group (LABELS desktop)"
  MARK "was taken by wrapped_x, which is not of the desktop group"
  ${desktop}
  [[tree_test(on_x ${CMAKE_SOURCE_DIR}/testing/xvfb-session true)
tree_test(wrapped_x sh -c "'${CMAKE_SOURCE_DIR}/testing/xvfb-session' true")]])
# Refused before they run: a test that does not run through the launcher
# (it would share no run's folder when ctest is started by hand), one that
# does not name itself (a display it took would be nobody's), and a build
# folder that does not name its launcher (nothing could be checked).
case_run(bypass "these tests do not run in their test run's folder (testing/in-test-run, tove_add_test): bypass"
  ${desktop}
  [[add_test(NAME bypass COMMAND sh -c "echo x >\"$TMPDIR/left-behind\"; rm \"$TMPDIR/left-behind\"")
set_tests_properties(bypass PROPERTIES ENVIRONMENT TOVE_TEST_NAME=bypass)]])
case_run(nameless "these tests do not name themselves (TOVE_TEST_NAME, tove_add_test): nameless misnamed"
  ${desktop}
  [[add_test(NAME nameless COMMAND sh ${launcher} python3 ${CMAKE_BINARY_DIR} true)
tree_test(misnamed true)
set_tests_properties(misnamed PROPERTIES ENVIRONMENT TOVE_TEST_NAME=on_desktop)]])
case_run(no_launcher "/no_launcher/src/build/test-launcher is not there"
  ${desktop}
  [[file(REMOVE ${CMAKE_BINARY_DIR}/test-launcher)]])
# A private checkout: the tests that act as another user reach the run's
# folder.
set(private ${desktop})
foreach(program_filter IN ITEMS
    "platform/socket/platform_socket_testkit_test PlatformSquid.*"
    "net/net_link_test NetProxy.*"
    "testing/testing_kit_test OrdinaryUser.*"
    "platform/fs/platform_fs_replace_test Replace.WriteProtectedFilesStayUnlessAskedFor"
    "installer/installer_test Uninstall.FailedDeleteIsNamedOnTheFinishPage")
  separate_arguments(pf UNIX_COMMAND "${program_filter}")
  list(GET pf 0 program)
  list(GET pf 1 filter)
  string(MAKE_C_IDENTIFIER "${filter}" test)
  # (Their environment, TOVE_SOURCE_DIR with it, is this test's.)
  list(APPEND private "tree_test(${test} \"${BINARY}/${program}\" --gtest_filter=${filter})")
endforeach()
case_run(private ok PRIVATE ${private})
# A checkout in a private folder named as users' folders are (a space,
# letters Shift-JIS lacks, Japanese, and a name in Latin-1, whose byte is no
# UTF-8): a test program on the tree's cmake modules builds (__FILE__ and
# the paths compiled in hold the folder's name), its tests are found and run
# under an X server of their own, with the runs' temporary folders in that
# folder too. The test command's Python there: the run's check before it
# runs (scripts/test), the runner (scripts/leftovers) and the cases of its
# test that write the tree's paths into files and scripts, and the bench of
# a ctest by hand, whose project names the launcher by its path.
find_program(xvfb Xvfb)
find_program(xauth xauth)
if(xvfb AND xauth)
  set(odd ${WORK}/odd_folder)
  file(MAKE_DIRECTORY ${odd})
  file(WRITE ${odd}/folder_test.cpp [[#include <gtest/gtest.h>

#include <cassert>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The tree's path as it is, then a file of the build, compiled in.
TEST(Folder, ItsPathsAreItsOwnBytes) {
  assert(TREE[0] == '/');
  EXPECT_STREQ(__FILE__, "folder_test.cpp");
  EXPECT_STREQ(TREE, std::getenv("TOVE_SOURCE_DIR"));
  EXPECT_TRUE(std::filesystem::exists(TREE "/CMakeLists.txt")) << TREE;
  EXPECT_EQ(std::filesystem::canonical(PROGRAM), std::filesystem::canonical("/proc/self/exe"));
}

TEST(Folder, TheRunsFoldersAreThere) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  const std::string made = std::string(std::getenv("TMPDIR")) + "/made";
  EXPECT_TRUE(std::ofstream(made) << "x");
  EXPECT_TRUE(std::filesystem::remove(made));
}
]])
  string(ASCII 233 latin1_e_acute)
  set(folder "a b/José ゲーム/lat${latin1_e_acute}")
  case_run(odd_folder ok PRIVATE UNDER ${folder} FILE ${odd}/folder_test.cpp
    [[enable_language(C CXX)
set(TOVE_TESTS ON)
set(TOVE_BENCH OFF)
list(APPEND CMAKE_MODULE_PATH "${CMAKE_SOURCE_DIR}/cmake")
include(Tove)
add_library(tove_testing INTERFACE)
tove_test(NAME folder_test SOURCES folder_test.cpp XVFB)
tove_path_definitions(folder_test TREE "${CMAKE_SOURCE_DIR}" PROGRAM "$<TARGET_FILE:folder_test>")
tove_add_test(NAME leftovers_check COMMAND ${TOVE_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/tests/leftovers_test.py
  ${CMAKE_SOURCE_DIR} bad_input clean_run side_by_side by_hand)
tove_add_test(NAME attach_bench COMMAND ${TOVE_PYTHON} ${CMAKE_SOURCE_DIR}/testing/attach-bench --tests 4 --rounds 1)]])
else()
  message(STATUS "odd_folder: not run, this machine has no Xvfb or no xauth")
endif()

tove_case_finish("Test command")
