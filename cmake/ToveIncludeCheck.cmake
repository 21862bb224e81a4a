# Include checks over the headers and sources under DIR (one folder or a
# comma-separated list):
#  - FORBID=<prefix>,<prefix>...: fails when a file includes a project path
#    that its layer must not reach (the kernels include nothing of platform/
#    or toveSDK/draw/, for instance). Both include forms count, and a
#    relative name ("../draw/Font.h") is read from the including file's
#    folder.
#  - BARE=ON: fails when a quoted include names no folder ("Keyboard.h"):
#    platform/ and toveSDK/ share header names, so every include says which
#    one it means ("platform/input/Keyboard.h").
# Run: cmake -DDIR=<folders> -DROOT=<source root> [-DFORBID=...] [-DBARE=ON]
#            -P ToveIncludeCheck.cmake
cmake_minimum_required(VERSION 3.25)

foreach(v DIR ROOT)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "ToveIncludeCheck needs -D${v}=...")
  endif()
endforeach()
string(REPLACE "," ";" forbidden "${FORBID}")
string(REPLACE "," ";" folders "${DIR}")

set(files "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE below LIST_DIRECTORIES false
    "${folder}/*.h" "${folder}/*.hpp" "${folder}/*.inc" "${folder}/*.c" "${folder}/*.cc" "${folder}/*.cpp")
  list(APPEND files ${below})
endforeach()
list(SORT files)
set(found "")
set(bare "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
  get_filename_component(folder "${file}" DIRECTORY)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" name "${line}")
    if(BARE AND line MATCHES "include[ \t]*\"[^/\"]+\"")
      file(RELATIVE_PATH shown "${ROOT}" "${file}")
      string(APPEND bare "\n  ${shown}: ${name}")
    endif()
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

set(fault "")
if(NOT found STREQUAL "")
  string(APPEND fault "may not include ${FORBID}:${found}\n")
endif()
if(NOT bare STREQUAL "")
  string(APPEND fault "includes that name no folder:${bare}\n")
endif()
if(NOT fault STREQUAL "")
  message(FATAL_ERROR "${fault}")
endif()
list(LENGTH files count)
message(STATUS "${count} files checked")
