# The tests of a build folder as two runs beside each other find them
# (cmake/Tove.cmake's tove_test): a throw-away project on the tree's cmake
# modules, twelve GoogleTest programs of 600 cases each (long lists to
# write), is configured and built; the build starts no test run of its
# folder. Then ten times: the folder is configured again (as a changed
# CMakeLists.txt or a cmake argument does), and two ctests are started a
# second apart. Each must find every test whole, with its labels and its
# own name (the labels file read after the list), and pass. A list that one
# run rewrites while the other reads it shows as a parse error, or as tests
# or labels missing (lists rewritten by each ctest fail this in nearly every
# trial).
# Run with -DMODULES=<cmake folder> -DGENERATOR=<name> [-DWORK=<folder>].
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CaseRun.cmake)
tove_case_needs(DiscoveryTest MODULES GENERATOR)

set(programs 12)
set(cases 600)
set(dir ${WORK}/side_by_side)
tove_kit_project(${dir} discovery_case
  "add_library(many OBJECT many.cpp)\n"
  "target_link_libraries(many PRIVATE GTest::gtest)\n"
  "foreach(n RANGE 1 ${programs})\n"
  "  tove_test(NAME many\${n}_test SOURCES $<TARGET_OBJECTS:many> LABELS listed)\n"
  "endforeach()\n")
file(WRITE ${dir}/src/many.cpp "#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Each case is a test of its own; it knows its name from its environment.
class Many : public ::testing::TestWithParam<int> {};

TEST_P(Many, NamesItself) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const char* name = std::getenv(\"TOVE_TEST_NAME\");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(info->test_suite_name()) + \".\" + info->name(), name);
}

INSTANTIATE_TEST_SUITE_P(Case, Many, ::testing::Range(0, ${cases}));
")

set(build ${dir}/build)
set(fault "")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${dir}/src -B ${build} -G ${GENERATOR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  set(fault "the configure failed:\n${out}${err}")
else()
  # Built as scripts/test builds, outside its run (a run's folder it made
  # all the same would be in the case's folder).
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=TOVE_TEST_RUN --unset=TOVE_TEST_RUN_DIR
                          --unset=TOVE_TEST_DISPLAYS TOVE_LEFTOVERS_RUNS=${dir}
                          ${CMAKE_COMMAND} --build ${build} --parallel 2
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    set(fault "the build failed:\n${out}${err}")
  elseif(EXISTS ${build}/test-runs)
    # The programs' listings went through testing/in-test-run, which made
    # the build a run of the folder.
    set(fault "the build started a test run of its folder (${build}/test-runs)")
  endif()
endif()

# Two ctests a second apart; each runs the last case of each program, of
# those labelled, and must count every program.
math(EXPR last "${cases} - 1")
set(ctest "'ctest' '--test-dir' '${build}' '-L' 'listed' '-R' '/${last}$' '--no-tests=error'")
set(trial 1)
while(fault STREQUAL "" AND trial LESS_EQUAL 10)
  execute_process(COMMAND ${CMAKE_COMMAND} ${build} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    set(fault "trial ${trial}: the configure again failed:\n${out}${err}")
    break()
  endif()
  execute_process(COMMAND sh -c "${ctest} >'${dir}/one.log' 2>&1 & one=$!
sleep 1
${ctest} >'${dir}/two.log' 2>&1; two=$?
wait $one; echo $? $two"
    OUTPUT_VARIABLE codes OUTPUT_STRIP_TRAILING_WHITESPACE)
  separate_arguments(codes UNIX_COMMAND "${codes}")
  foreach(run IN ITEMS one two)
    file(READ ${dir}/${run}.log log)
    list(POP_FRONT codes code)
    if(NOT code STREQUAL "0" OR NOT log MATCHES "100% tests passed, 0 tests failed out of ${programs}\n")
      string(CONCAT fault "trial ${trial}: the ${run} of two ctests a second apart (exit ${code}) did not find "
                          "and pass every program's last labelled case:\n${log}")
      break()
    endif()
  endforeach()
  math(EXPR trial "${trial} + 1")
endwhile()
tove_case_verdict(side_by_side ${dir} "${fault}")

tove_case_finish("Discovery")
