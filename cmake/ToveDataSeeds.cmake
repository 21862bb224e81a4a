# Copies files of the generated data folder into a fuzz harness's seed
# folder: cmake -DFROM=<gamedata> -DTO=<seeds> -DGLOBS=<glob|glob...> -P ...
# The folder is made anew, so a file gone from the data leaves it too; two
# files of one name from different folders keep both (the folder's name is
# put before the file's).
string(REPLACE "|" ";" globs "${GLOBS}")
file(REMOVE_RECURSE ${TO})
file(MAKE_DIRECTORY ${TO})
set(count 0)
foreach(glob IN LISTS globs)
  file(GLOB_RECURSE found RELATIVE ${FROM} ${FROM}/${glob})
  foreach(f IN LISTS found)
    string(REPLACE "/" "_" flat "${f}")
    configure_file(${FROM}/${f} ${TO}/${flat} COPYONLY)
    math(EXPR count "${count} + 1")
  endforeach()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no file of the data folder ${FROM} matches ${GLOBS}")
endif()
