# Copies files of the generated data folder into a fuzz harness's seed
# folder: cmake -DFROM=<gamedata> -DTO=<seeds> -DGLOBS=<glob|glob...> -P ...
# With -DCP932=ON the files are texts of the source tree (UTF-8), written
# in the game's own encoding as the build's generator writes them.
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
    if(CP932)
      execute_process(COMMAND iconv -f UTF-8 -t CP932 ${FROM}/${f} OUTPUT_FILE ${TO}/${flat}
                      RESULT_VARIABLE converted)
      if(NOT converted EQUAL 0)
        message(FATAL_ERROR "iconv could not write ${FROM}/${f} in CP932")
      endif()
    else()
      configure_file(${FROM}/${f} ${TO}/${flat} COPYONLY)
    endif()
    math(EXPR count "${count} + 1")
  endforeach()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no file of the data folder ${FROM} matches ${GLOBS}")
endif()
