# The configure-time cycle check (cmake/ToveCycleCheck.cmake) on small
# throw-away projects: each case is configured in a fresh folder under WORK
# and must either fail naming its cycle or configure cleanly.
# Run with -DMODULE=<ToveCycleCheck.cmake> [-DWORK=<folder>] -DGENERATOR=<name>.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CaseRun.cmake)
tove_case_needs(CycleCheckTest MODULE WORK GENERATOR)

# case_run(name expect body [sub-body]): `body` is the top-level project's
# own lines (after the module is included), `sub-body` those of its one
# sub-directory "sub". expect: "ok", or the cycle text the error must hold.
function(case_run name expect body sub)
  set(dir ${WORK}/${name})
  tove_case_project(${dir} cycle_case C "include(\"${MODULE}\")\n${body}\nadd_subdirectory(sub)")
  file(WRITE ${dir}/src/one.c "int one(void) { return 1; }\n")
  file(WRITE ${dir}/src/sub/CMakeLists.txt "${sub}\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${dir}/src -B ${dir}/build -G ${GENERATOR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  tove_case_judge(${name} ${dir} "${expect}" "${rc}" "${err}" MARK "Library dependency cycle")
endfunction()

# Two libraries linking each other publicly.
case_run(public_pair "a -> b -> a"
  "add_library(a STATIC one.c)\nadd_library(b STATIC one.c)\ntarget_link_libraries(a PUBLIC b)\ntarget_link_libraries(b PUBLIC a)"
  "")

# The same loop through private links only: the interface holds the
# dependency as $<LINK_ONLY:...>.
case_run(private_pair "a -> b -> a"
  "add_library(a STATIC one.c)\nadd_library(b STATIC one.c)\ntarget_link_libraries(a PRIVATE b)\ntarget_link_libraries(b PRIVATE a)"
  "")

# Three libraries, one of them in a sub-directory and named through an
# alias, the loop closed by a link made from another directory, and behind
# a configuration expression.
case_run(three_across_folders "a -> b -> c -> a"
  "add_library(a STATIC one.c)\ntarget_link_libraries(a PUBLIC Case::middle)"
  "add_library(b STATIC ../one.c)\nadd_library(Case::middle ALIAS b)\nadd_library(c INTERFACE)\ntarget_link_libraries(b PUBLIC c)\ntarget_link_libraries(c INTERFACE $<$<CONFIG:Debug>:a>)")

# A library linking itself.
case_run(self_loop "a -> a"
  "add_library(a INTERFACE)\nset_property(TARGET a PROPERTY INTERFACE_LINK_LIBRARIES a)"
  "")

# A line and a diamond, with programs that link everything: no cycle.
case_run(line_and_diamond "ok"
  "add_library(base STATIC one.c)\nadd_library(left STATIC one.c)\nadd_library(right STATIC one.c)\nadd_library(top STATIC one.c)\ntarget_link_libraries(left PUBLIC base)\ntarget_link_libraries(right PRIVATE base)\ntarget_link_libraries(top PUBLIC left right)\nadd_executable(prog one.c)\ntarget_link_libraries(prog PRIVATE top base)"
  "add_library(Case::peak ALIAS top)\nadd_library(leaf STATIC ../one.c)\ntarget_link_libraries(leaf PUBLIC Case::peak $<LINK_ONLY:base>)")

tove_case_finish("cycle check")
