# Build conventions shared by every directory of the tree. Each directory's
# CMakeLists.txt names its sources and its sub-directories explicitly; the
# helpers below make its tests, benchmarks and fuzz harnesses.

include(GNUInstallDirs)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# No cycle between the project's own libraries (checked at the end of the
# configure).
include(ToveCycleCheck)

# The system's text is Shift-JIS: narrow literals are compiled to CP932 bytes,
# u8 literals stay UTF-8 for the Linux boundary. clang has no execution
# character set of its own: its sources go through scripts/cp932-cc, which
# compiles them with their narrow literals re-encoded to the same CP932
# bytes (so the fuzz harnesses meet the game's own command names and texts).
include_directories(${CMAKE_SOURCE_DIR})
add_compile_options(-Wall -Wextra)
# The system's Python for build helpers (runs once per compile in the clang
# build: a version manager's shim in PATH would cost more than the work).
find_program(TOVE_PYTHON python3 HINTS /usr/bin REQUIRED)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-finput-charset=UTF-8 -fexec-charset=CP932)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${TOVE_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/cp932-cc ${CMAKE_CXX_COMPILER_LAUNCHER})
  set(CMAKE_C_COMPILER_LAUNCHER ${TOVE_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/cp932-cc ${CMAKE_C_COMPILER_LAUNCHER})
endif()
# The tree may sit in any folder (a space, letters Shift-JIS lacks such as
# é): __FILE__ (the assert and GoogleTest macros) names a source by its
# place in the tree, as plain ASCII, where the execution character set
# could not hold its folder's name; a build folder outside the tree is
# "build/". (Inside the tree its files are named from the tree's top.)
add_compile_options("-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")
cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${CMAKE_BINARY_DIR}" NORMALIZE _inside)
if(NOT _inside)
  add_compile_options("-fmacro-prefix-map=${CMAKE_BINARY_DIR}/=build/")
endif()

# tove_c_string(out text): text as a narrow string literal that holds its
# bytes exactly. The execution character set would convert a UTF-8 path's
# letters to CP932 (and cannot hold é at all), so every byte past ASCII is
# an octal escape, and so are the control bytes, '"', '\' and ';'.
function(tove_c_string out text)
  string(HEX "${text}" hex)
  string(LENGTH "${hex}" n)
  set(literal "")
  set(i 0)
  while(i LESS n)
    string(SUBSTRING "${hex}" ${i} 2 h)
    math(EXPR b "0x${h}")
    if(b GREATER_EQUAL 127 OR b LESS 32 OR b EQUAL 34 OR b EQUAL 92 OR b EQUAL 59)
      math(EXPR d1 "${b} >> 6")
      math(EXPR d2 "(${b} >> 3) & 7")
      math(EXPR d3 "${b} & 7")
      string(APPEND literal "\\${d1}${d2}${d3}")
    else()
      string(ASCII ${b} c)
      string(APPEND literal "${c}")
    endif()
    math(EXPR i "${i} + 2")
  endwhile()
  set(${out} "\"${literal}\"" PARENT_SCOPE)
endfunction()

# tove_path_definitions(target NAME path ...): the target's sources get each
# NAME as a string literal of the path's bytes (tove_c_string), wherever the
# tree and the build folder are. A path may be $<TARGET_FILE:t>, a program
# of the build: its place below the build folder is named by the project's
# own (ASCII) folder and target names.
function(tove_path_definitions target)
  set(definitions)
  while(ARGN)
    list(POP_FRONT ARGN name path)
    if(path MATCHES "^\\$<TARGET_FILE:[^>]+>$")
      tove_c_string(top "${CMAKE_BINARY_DIR}/")
      string(REPLACE ">" "$<ANGLE-R>" base "${CMAKE_BINARY_DIR}")
      string(REPLACE "," "$<COMMA>" base "${base}")
      set(literal "${top} \"$<PATH:RELATIVE_PATH,${path},${base}>\"")
    else()
      tove_c_string(literal "${path}")
    endif()
    list(APPEND definitions "${name}=${literal}")
  endwhile()
  target_compile_definitions(${target} PRIVATE ${definitions})
endfunction()

set(TOVE_POOL_ALLOCATOR ON)
if(TOVE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  set(TOVE_POOL_ALLOCATOR OFF)
endif()
# ThreadSanitizer: a build of its own (it excludes AddressSanitizer), for
# looking at the threads' locks and shared data; not part of scripts/test.
if(TOVE_TSAN)
  if(TOVE_SANITIZE OR TOVE_FUZZ)
    message(FATAL_ERROR "TOVE_TSAN cannot be combined with TOVE_SANITIZE or TOVE_FUZZ")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  set(TOVE_POOL_ALLOCATOR OFF)
endif()
# Coverage: every object counts its lines (gcov); the test helpers that end
# a process at once flush the counters first (testing/ProcessExit.h reads
# TOVE_COVERAGE). What is measured is what the tests run, so the benchmarks
# and the fuzz replays stay out.
if(TOVE_COVERAGE)
  add_compile_options(--coverage)
  add_link_options(--coverage)
  add_compile_definitions(TOVE_COVERAGE=1)
  set(TOVE_BENCH OFF)
endif()
if(TOVE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TOVE_FUZZ needs clang (CXX=clang++ CC=clang)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  set(TOVE_POOL_ALLOCATOR OFF)
  set(TOVE_TESTS OFF)
  set(TOVE_BENCH OFF)
endif()

# Build time. The libraries and programs compile as a few large translation
# units each (CMake's unity build: eight sources a unit), which parses the
# shared headers once per unit instead of once per file; tests, benchmarks
# and fuzz harnesses stay one unit per file (their helpers' names repeat).
# A source that cannot share a unit compiles alone (tove_unity_alone below).
# The coverage build keeps one unit per file so gcov reports every file by
# itself. And when ccache is installed every compile goes through it (unless
# a launcher is already chosen), so a build folder made anew takes what was
# compiled before from the cache.
option(TOVE_UNITY_BUILD "Compile the libraries and programs as unity units" ON)
if(TOVE_UNITY_BUILD AND NOT TOVE_COVERAGE)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
endif()
option(TOVE_CCACHE "Compile through ccache when it is installed" ON)
if(TOVE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(TOVE_CCACHE_PROGRAM ccache)
  if(TOVE_CCACHE_PROGRAM)
    # The tests' precompiled header is cached only when ccache may take a
    # header made with other definitions and times (its sloppiness).
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros ${TOVE_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
endif()

# tove_unity_alone(target file ...): these sources of the target compile as
# units of their own in the unity build: their file-local names (anonymous
# namespaces, statics) repeat those of another file of the same target.
function(tove_unity_alone target)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# One pkg-config lookup per Linux library, made once here. Only platform/
# (and bench/ for the peers measured beside our code) may link them.
function(tove_pkg name module)
  if(NOT TARGET PkgConfig::${name})
    pkg_check_modules(${name} REQUIRED IMPORTED_TARGET GLOBAL ${module})
  endif()
endfunction()

if(TOVE_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # GoogleTest's header is the same in every test source: it is parsed once,
  # into a precompiled header every test program shares (REUSE_FROM). Its
  # own program compiles as the tests do (their options, -Og and -pthread
  # below, and GoogleTest's definitions), so the header holds for each of
  # them. (The tests that use GTK get -pthread from it, which defines
  # _REENTRANT: every test compiles with it, or half would parse the header
  # again.)
  set(TOVE_TEST_OPTIONS $<$<CONFIG:RelWithDebInfo>:-Og> -pthread)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/tove_test_pch.cpp CONTENT "int main() { return 0; }\n")
  add_executable(tove_test_pch ${CMAKE_BINARY_DIR}/tove_test_pch.cpp)
  set_target_properties(tove_test_pch PROPERTIES UNITY_BUILD OFF)
  target_compile_options(tove_test_pch PRIVATE ${TOVE_TEST_OPTIONS})
  target_link_libraries(tove_test_pch PRIVATE GTest::gtest Threads::Threads)
  target_precompile_headers(tove_test_pch PRIVATE <gtest/gtest.h>)
endif()
if(TOVE_BENCH)
  find_package(benchmark REQUIRED)
endif()

# The tests' own X servers (testing/xvfb-session) need Xvfb and xauth: the
# ones found here are the ones the sessions run (the tests' environment
# names them, below), wherever PATH leads.
find_program(TOVE_XVFB Xvfb)
find_program(TOVE_XAUTH xauth)
set(TOVE_XVFB_SESSION ${CMAKE_CURRENT_LIST_DIR}/../testing/xvfb-session)
cmake_path(NORMAL_PATH TOVE_XVFB_SESSION)
# tove_x_server_missing(out): the names of those of Xvfb and xauth that are
# not there (empty when both are): not found, or the path given for one
# (-DTOVE_XVFB=..., -DTOVE_XAUTH=...) is not a file.
function(tove_x_server_missing out)
  set(missing)
  foreach(program IN ITEMS Xvfb xauth)
    string(TOUPPER ${program} var)
    if(NOT TOVE_${var} OR NOT EXISTS "${TOVE_${var}}")
      list(APPEND missing ${program})
    endif()
  endforeach()
  set(${out} "${missing}" PARENT_SCOPE)
endfunction()

# Environment of every test: headless SDL, silent audio, the trees, and
# the X server's programs, when they are there. What is the test run's
# own, its temporary folder (TMPDIR), its runtime folder (XDG_RUNTIME_DIR,
# private as a desktop session's is: without one the programs would keep
# their lock files in a folder of their own in /tmp) and the records of
# the X displays its sessions take, comes from the run: every test's
# command goes through testing/in-test-run (TOVE_IN_TEST_RUN), which under
# scripts/test finds the run's environment there, and for a ctest started
# by hand makes that ctest a run of its own (scripts/leftovers).
file(REAL_PATH ${CMAKE_BINARY_DIR} _build)
set(_launcher ${CMAKE_CURRENT_LIST_DIR}/../testing/in-test-run)
cmake_path(NORMAL_PATH _launcher)
set(TOVE_IN_TEST_RUN sh ${_launcher} ${TOVE_PYTHON} ${_build})
# For scripts/test's check that every test of the tree goes through it.
file(WRITE ${CMAKE_BINARY_DIR}/test-launcher "${_launcher}\n")
set(TOVE_TEST_ENV
  SDL_VIDEODRIVER=offscreen
  SDL_AUDIODRIVER=dummy
  TOVE_SOURCE_DIR=${CMAKE_SOURCE_DIR}
  TOVE_BINARY_DIR=${CMAKE_BINARY_DIR})
tove_x_server_missing(_missing)
if(NOT _missing)
  list(APPEND TOVE_TEST_ENV TOVE_XVFB=${TOVE_XVFB} TOVE_XAUTH=${TOVE_XAUTH})
endif()

# tove_add_test(NAME n COMMAND command arg... [ENV K=V ...] [LABELS l ...] [TIMEOUT s] [ON_X])
# A test that is not a GoogleTest program (for those, tove_test below): its
# command runs in the test run's folder (TOVE_IN_TEST_RUN), with the
# tests' environment, ENV and its own name (TOVE_TEST_NAME: the display
# records name the test that took each display). The command names a
# program by its path (a target by $<TARGET_FILE:...>). ON_X: it runs X
# servers of its own where Xvfb and xauth are there (and runs without them
# otherwise), and is of the desktop group then.
function(tove_add_test)
  cmake_parse_arguments(A "ON_X" "NAME;TIMEOUT" "COMMAND;ENV;LABELS" ${ARGN})
  if(A_ON_X)
    tove_x_server_missing(missing)
    if(NOT missing)
      list(APPEND A_LABELS desktop)
    endif()
  endif()
  add_test(NAME ${A_NAME} COMMAND ${TOVE_IN_TEST_RUN} ${A_COMMAND})
  set_tests_properties(${A_NAME} PROPERTIES ENVIRONMENT "${TOVE_TEST_ENV};${A_ENV};TOVE_TEST_NAME=${A_NAME}")
  if(A_LABELS)
    set_tests_properties(${A_NAME} PROPERTIES LABELS "${A_LABELS}")
  endif()
  if(A_TIMEOUT)
    set_tests_properties(${A_NAME} PROPERTIES TIMEOUT ${A_TIMEOUT})
  endif()
endfunction()

# A program that reads the generated data folder (TOVE_GAMEDATA_DIR): the
# folder is made before the program is built (its target may be declared
# later: data/ comes after the code that reads it).
function(tove_use_gamedata target wanted)
  if(wanted)
    tove_path_definitions(${target} TOVE_GAMEDATA_DIR ${CMAKE_BINARY_DIR}/gamedata)
    add_dependencies(${target} gamedata)
  endif()
endfunction()

# tove_left_out(name label ...): a test program that needs an X server is
# not built. The end of the configure names them all, with their groups
# (labels) and what is missing, once.
function(tove_left_out name)
  set_property(GLOBAL APPEND PROPERTY TOVE_LEFT_OUT ${name})
  if(ARGN)
    set_property(GLOBAL APPEND PROPERTY TOVE_LEFT_OUT_LABELS ${ARGN})
  else()
    set_property(GLOBAL APPEND PROPERTY TOVE_LEFT_OUT_LABELS "(no group)")
  endif()
endfunction()
function(tove_report_left_out)
  get_property(names GLOBAL PROPERTY TOVE_LEFT_OUT)
  if(NOT names)
    return()
  endif()
  get_property(labels GLOBAL PROPERTY TOVE_LEFT_OUT_LABELS)
  list(REMOVE_DUPLICATES labels)
  list(SORT labels)
  list(LENGTH names count)
  tove_x_server_missing(missing)
  list(JOIN missing " and " missing)
  list(JOIN labels ", " labels)
  list(JOIN names ", " names)
  message(WARNING "${missing} not found (packages xvfb and xauth, scripts/deps run test): the ${count} test "
                  "programs that run under an X server of their own are left out, with the tests of the groups "
                  "${labels}: ${names}. CI (.ci/run) fails without the desktop group.")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tove_report_left_out)

# tove_test(NAME n SOURCES a.cpp ... LIBS lib ... [LABELS l ...] [TIMEOUT s] [ENV K=V ...] [XVFB]
#           [XVFB_ARGS "server arguments"] [GAMEDATA])
# One GoogleTest program; each test case becomes a CTest test. XVFB: the
# program opens real windows (GTK dialogs) and runs under a virtual X
# server of its own (testing/xvfb-session: the server picks a display
# number no other server holds, and never resets); without Xvfb or xauth it
# is not built, and the configure says so (tove_left_out). Its tests are of
# the desktop group, which CI counts. XVFB_ARGS: that server's arguments in
# place of its one screen of 1280x1024x24.
# GAMEDATA: as for tove_bench below.
function(tove_test)
  cmake_parse_arguments(T "XVFB;GAMEDATA" "NAME;TIMEOUT;PREFIX;XVFB_ARGS" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT TOVE_TESTS)
    return()
  endif()
  set(_display "")
  if(T_XVFB)
    list(APPEND T_LABELS desktop)
    list(REMOVE_DUPLICATES T_LABELS)
    tove_x_server_missing(missing)
    if(missing)
      tove_left_out(${T_NAME} ${T_LABELS})
      return()
    endif()
    if(NOT T_XVFB_ARGS)
      set(T_XVFB_ARGS "-screen 0 1280x1024x24")
    endif()
    set(_display ${TOVE_XVFB_SESSION} -s "${T_XVFB_ARGS}")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD OFF)
  # A test's own sources compile at -Og in the usual build (the code they
  # test stays at -O2 in its libraries). They are most of a first build's
  # compiling, and GoogleTest's macros make large functions: at -Og they
  # compile in two thirds of the time they take at -O2 -g, and a failing
  # test is easier to follow in a debugger.
  target_compile_options(${T_NAME} PRIVATE ${TOVE_TEST_OPTIONS})
  target_precompile_headers(${T_NAME} REUSE_FROM tove_test_pch)
  # Every test stands on the test kit (testing/).
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tove_testing GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  tove_use_gamedata(${T_NAME} ${T_GAMEDATA})
  # gtest_discover_tests hands its PROPERTIES on word by word, so a list
  # for ENVIRONMENT would keep only its first item: the test program runs
  # under env(1) with the whole environment instead (discovery too), and
  # so does its X server session (the run's temporary folder, its display
  # records, the configure's Xvfb and xauth), in the test run's folder.
  set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR
                        "${TOVE_IN_TEST_RUN};env;${TOVE_TEST_ENV};${T_ENV};${_display}")
  # PREFIX names the tests apart when one test source is built twice.
  # The tests are found when the program is built (POST_BUILD: its list,
  # <name>[1]_tests.cmake, is written by the build and only read by ctest),
  # so two runs of a build folder side by side find the same complete list;
  # a list rewritten by each ctest (PRE_TEST) would be half-written for the
  # run beside it. Its program's listing runs outside every test run: the
  # launcher and the X server session start none for it. The build makes it
  # anew when it relinks the program or the configure changed its command
  # (the environment, the properties). It is given longer than a listing
  # takes alone, beside the build's compiles.
  gtest_discover_tests(${T_NAME}
    TEST_PREFIX "${T_PREFIX}"
    DISCOVERY_MODE POST_BUILD
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT ${T_TIMEOUT})
  # A list of labels would keep only its first word in the same way, so
  # the labels are set by a file of the program's own, read after the file
  # that adds its tests (and names them in ${T_NAME}_TESTS); with them each
  # test's own name (TOVE_TEST_NAME: the display records name the test
  # that took each display).
  set(_labels ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake)
  file(CONFIGURE OUTPUT ${_labels} CONTENT [[
foreach(_test IN LISTS @T_NAME@_TESTS)
  set_tests_properties("${_test}" PROPERTIES ENVIRONMENT "TOVE_TEST_NAME=${_test}")
  if(NOT "@T_LABELS@" STREQUAL "")
    set_tests_properties("${_test}" PROPERTIES LABELS "@T_LABELS@")
  endif()
endforeach()
]] @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_labels})
endfunction()

# tove_bench(NAME n SOURCES a.cpp ... LIBS lib ... [GAMEDATA])
# A Google Benchmark program; CTest runs it once, briefly, so it cannot rot.
# GAMEDATA: it reads the generated data folder (tove_use_gamedata).
function(tove_bench)
  cmake_parse_arguments(B "GAMEDATA" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT TOVE_BENCH)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  set_target_properties(${B_NAME} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} tove_testing benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  tove_use_gamedata(${B_NAME} ${B_GAMEDATA})
  if(TOVE_TESTS)
    tove_add_test(NAME ${B_NAME}.smoke COMMAND $<TARGET_FILE:${B_NAME}> --benchmark_min_time=0.001
                  ENV TOVE_BENCH_SMOKE=1 LABELS bench TIMEOUT 300)
  endif()
endfunction()

# tove_fuzz(NAME n SOURCES harness.cpp ... LIBS lib ... [CORPUS dir] [DATA_SEEDS glob ...])
# The harness defines LLVMFuzzerTestOneInput. With clang (TOVE_FUZZ) it is a
# libFuzzer program that CTest runs for a short while; in the normal build it
# is linked with a replay driver that CTest runs over the seed corpus and a
# batch of mutated inputs, so every harness is exercised on every build.
# DATA_SEEDS: files of the generated data folder (globs below build/gamedata,
# e.g. "data/map/*.map") seed it too, copied at build time into
# <build>/fuzz/<name>.seeds (cmake/ToveDataSeeds.cmake).
function(tove_fuzz)
  cmake_parse_arguments(F "" "NAME;CORPUS;MAX_LEN" "SOURCES;LIBS;DATA_SEEDS;TEXT_SEEDS" ${ARGN})
  if(NOT F_CORPUS)
    set(F_CORPUS ${CMAKE_SOURCE_DIR}/fuzz/corpus/${F_NAME})
  endif()
  set(_corpora ${F_CORPUS})
  if(F_DATA_SEEDS AND TARGET gamedata AND (TOVE_FUZZ OR (TOVE_TESTS AND NOT TOVE_COVERAGE)))
    set(_seeds ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}.seeds)
    string(REPLACE ";" "|" _globs "${F_DATA_SEEDS}")
    add_custom_target(${F_NAME}_seeds
      COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_BINARY_DIR}/gamedata -DTO=${_seeds} "-DGLOBS=${_globs}"
              -P ${CMAKE_SOURCE_DIR}/cmake/ToveDataSeeds.cmake
      VERBATIM)
    add_dependencies(${F_NAME}_seeds gamedata)
    list(APPEND _corpora ${_seeds})
  endif()
  # TEXT_SEEDS: texts of the source tree (the definition files under data/),
  # seeded in CP932 as the game reads them.
  if(F_TEXT_SEEDS AND (TOVE_FUZZ OR (TOVE_TESTS AND NOT TOVE_COVERAGE)))
    set(_texts ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}.texts)
    string(REPLACE ";" "|" _globs "${F_TEXT_SEEDS}")
    add_custom_target(${F_NAME}_texts
      COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_SOURCE_DIR} -DTO=${_texts} "-DGLOBS=${_globs}" -DCP932=ON
              -P ${CMAKE_SOURCE_DIR}/cmake/ToveDataSeeds.cmake
      VERBATIM)
    list(APPEND _corpora ${_texts})
  endif()
  if(TOVE_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    set_target_properties(${F_NAME} PROPERTIES UNITY_BUILD OFF)
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    foreach(_made IN ITEMS ${F_NAME}_seeds ${F_NAME}_texts)
      if(TARGET ${_made})
        add_dependencies(${F_NAME} ${_made})
      endif()
    endforeach()
    set(_time $ENV{TOVE_FUZZ_SECONDS})
    if(NOT _time)
      set(_time 20)
    endif()
    set(_work ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}.corpus)
    # The wrapper prints "NAME: N inputs in S s ..., C s of CPU ..." and
    # collects the same line in fuzz-inputs.txt of the build folder.
    # MAX_LEN: the longest input the fuzzer makes, where whole seed files
    # would only slow each input down (their first kilobyte reaches the same
    # code).
    set(_env)
    if(F_MAX_LEN)
      set(_env TOVE_FUZZ_MAX_LEN=${F_MAX_LEN})
    endif()
    tove_add_test(NAME ${F_NAME}
      COMMAND sh ${CMAKE_SOURCE_DIR}/fuzz/run_fuzzer.sh ${F_NAME} $<TARGET_FILE:${F_NAME}> ${_time} ${_work}
              ${CMAKE_BINARY_DIR}/fuzz-inputs.txt ${_corpora}
      ENV ${_env} LABELS fuzz TIMEOUT 600)
  elseif(TOVE_TESTS AND NOT TOVE_COVERAGE)
    # The replay driver is the same for every harness: it compiles once.
    if(NOT TARGET tove_fuzz_replay)
      add_library(tove_fuzz_replay OBJECT ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    endif()
    add_executable(${F_NAME} ${F_SOURCES} $<TARGET_OBJECTS:tove_fuzz_replay>)
    set_target_properties(${F_NAME} PROPERTIES UNITY_BUILD OFF)
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    foreach(_made IN ITEMS ${F_NAME}_seeds ${F_NAME}_texts)
      if(TARGET ${_made})
        add_dependencies(${F_NAME} ${_made})
      endif()
    endforeach()
    tove_add_test(NAME ${F_NAME}.replay COMMAND $<TARGET_FILE:${F_NAME}> ${_corpora} LABELS fuzz TIMEOUT 300)
  endif()
endfunction()

# tove_include_check(NAME n [DIRS folder ...] [FORBID prefix ...] [BARE])
# A CTest test over the headers and sources under the folders (default: the
# current one) that fails when one includes a path beginning with one of the
# prefixes (a lower layer reaching into one it must not use) or, with BARE,
# names a header without its folder (cmake/ToveIncludeCheck.cmake).
function(tove_include_check)
  cmake_parse_arguments(C "BARE" "NAME" "DIRS;FORBID" ${ARGN})
  if(NOT TOVE_TESTS)
    return()
  endif()
  set(dirs)
  foreach(d IN LISTS C_DIRS)
    list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${d})
  endforeach()
  if(NOT dirs)
    set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  list(JOIN dirs "," dirs)
  list(JOIN C_FORBID "," forbid)
  if(C_BARE)
    set(bare ON)
  else()
    set(bare OFF)
  endif()
  tove_add_test(NAME ${C_NAME}
    COMMAND ${CMAKE_COMMAND} -DDIR=${dirs} -DROOT=${CMAKE_SOURCE_DIR}
            -DFORBID=${forbid} -DBARE=${bare} -P ${CMAKE_SOURCE_DIR}/cmake/ToveIncludeCheck.cmake
    LABELS build TIMEOUT 60)
endfunction()
