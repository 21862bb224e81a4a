# Layer check: fails when a header or source under DIR includes a project
# path that a lower layer must not reach (the kernels include nothing of
# platform/ or toveSDK/draw/, for instance). Both include forms count, and a
# relative name ("../draw/Font.h") is read from the including file's folder.
# Run: cmake -DDIR=<folder> -DROOT=<source root> -DFORBID=<prefix>,<prefix>...
#            -P ToveIncludeCheck.cmake
cmake_minimum_required(VERSION 3.25)

foreach(v DIR ROOT FORBID)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "ToveIncludeCheck needs -D${v}=...")
  endif()
endforeach()
string(REPLACE "," ";" forbidden "${FORBID}")

file(GLOB_RECURSE files LIST_DIRECTORIES false
  "${DIR}/*.h" "${DIR}/*.hpp" "${DIR}/*.inc" "${DIR}/*.c" "${DIR}/*.cc" "${DIR}/*.cpp")
list(SORT files)
set(found "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
  get_filename_component(folder "${file}" DIRECTORY)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" name "${line}")
    if(name MATCHES "^\\.\\.?/")
      get_filename_component(full "${name}" ABSOLUTE BASE_DIR "${folder}")
      file(RELATIVE_PATH name "${ROOT}" "${full}")
    endif()
    foreach(prefix IN LISTS forbidden)
      string(FIND "${name}" "${prefix}" at)
      if(at EQUAL 0)
        file(RELATIVE_PATH shown "${ROOT}" "${file}")
        string(APPEND found "\n  ${shown}: ${name}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(NOT found STREQUAL "")
  file(RELATIVE_PATH where "${ROOT}" "${DIR}")
  message(FATAL_ERROR "${where}/ may not include ${FORBID}:${found}")
endif()
list(LENGTH files count)
message(STATUS "${count} files, no include of ${FORBID}")
