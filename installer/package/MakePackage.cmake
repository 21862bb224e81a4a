# Builds the package folder of our game: the install program, its setup
# file "UNINST.UIS" (Shift-JIS, CR LF) listing the game's files, and the
# files. Run with -DINSTALLER=... -DDUNGEON=... -DSOURCE=... -DOUT=...
# and, when the build makes the game's data folder, -DDATA=<build>/gamedata/data
# and -DSETUP=<build>/gamedata/setup (the game's icon).
#
# The installer takes every file from its own folder by the file-name part
# of its [File] key, so the package folder is flat: each file of the data
# folder is copied under one flat name, its path with "/" made "_" and a
# "data_" prefix ("data/battle/enemy/bat.bmp" -> "data_battle_enemy_bat.bmp"),
# and its line puts it back under %INSTALLDIR%\data\battle\enemy with its own
# name. Names keep their Japanese characters: on disk they are UTF-8 as the
# game's file layer maps its Shift-JIS names, and the setup file is written
# in UTF-8 here and converted to CP932 below.
cmake_minimum_required(VERSION 3.25)

# The installer's [File] table holds this many entries; lines past it are
# never read, so such a package would install an incomplete game.
set(max_files 1502)

file(MAKE_DIRECTORY ${OUT})
file(COPY ${INSTALLER} DESTINATION ${OUT} FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The read-me in two forms: "README.txt" in CP932 with CR LF, the text the
# wizard's read-me page shows, and "README-UTF8.txt" in UTF-8 with LF, the
# copy installed as doc/README.txt for a Linux desktop's viewers and cat.
file(READ ${SOURCE}/README.txt readme)
file(WRITE ${OUT}/README-UTF8.txt "${readme}")
string(REPLACE "\n" "\r\n" readme "${readme}")
file(WRITE ${OUT}/README.txt.utf8 "${readme}")

# The generator's icon of the game for the package (when the build makes
# data), installed beside the program (the launcher's Icon= finds it there).
# The installer's logo is built into the program itself.
set(have_icon OFF)
file(REMOVE ${OUT}/setup-logo.bmp)  # older packages shipped the logo as a file
if(DEFINED SETUP AND NOT SETUP STREQUAL "")
  if(NOT EXISTS ${SETUP}/Dungeon.png)
    message(FATAL_ERROR "The generator's ${SETUP}/Dungeon.png is missing: build the target gamedata first")
  endif()
  file(COPY_FILE ${SETUP}/Dungeon.png ${OUT}/Dungeon.png ONLY_IF_DIFFERENT)
  set(have_icon ON)
else()
  file(REMOVE ${OUT}/Dungeon.png)
endif()

set(have_game OFF)
if(EXISTS ${DUNGEON} AND NOT IS_DIRECTORY ${DUNGEON})
  set(have_game ON)
  file(COPY ${DUNGEON} DESTINATION ${OUT})
else()
  file(REMOVE ${OUT}/Dungeon)
endif()

# --- the data folder -----------------------------------------------------------
set(data_files)  # paths below the data folder, "/"-separated, sorted
if(DEFINED DATA AND NOT DATA STREQUAL "")
  if(NOT IS_DIRECTORY ${DATA})
    message(FATAL_ERROR "The game's data folder ${DATA} is missing: build the target gamedata first")
  endif()
  file(GLOB_RECURSE data_files RELATIVE ${DATA} ${DATA}/*)
  list(SORT data_files)
endif()

set(file_count 1)  # README-UTF8.txt
if(have_game)
  math(EXPR file_count "${file_count} + 1")
endif()
list(LENGTH data_files n)
math(EXPR file_count "${file_count} + ${n}")
if(file_count GREATER max_files)
  message(FATAL_ERROR "The package would list ${file_count} files (${n} of them from ${DATA}), "
                      "but the installer reads at most ${max_files} [File] entries: "
                      "the game would be installed incomplete. Pack some of the data into an archive.")
endif()

# A field of a [File] line: "=" cannot stand in a key nor in a value the
# installer unescapes, so it is written "?", which the installer turns back
# into "=". A real "?", the field separator "|", and the characters the
# installer cuts a file name at (":" "\") cannot be written at all.
function(_package_check_name rel)
  if(rel MATCHES "[?|:\\\\\r\n]")
    message(FATAL_ERROR "The data file \"data/${rel}\" has a character the setup file cannot hold (? | : \\ or a line break)")
  endif()
  if(NOT EXISTS ${DATA}/${rel} OR IS_DIRECTORY ${DATA}/${rel})
    # A name with ";" falls apart in CMake's lists.
    message(FATAL_ERROR "The data file \"data/${rel}\" could not be read back (a name with ';'?)")
  endif()
endfunction()

set(file_lines "")
set(flat_names)
set(flat_upper)
set(total_bytes 0)
foreach(rel IN LISTS data_files)
  _package_check_name("${rel}")
  string(REPLACE "/" "_" flat "data_${rel}")
  # The installer matches [File] keys without regard to ASCII case and takes
  # the first line of a key: two names equal but for case would install one
  # file twice.
  string(TOUPPER "${flat}" up)
  list(FIND flat_upper "${up}" clash)
  if(NOT clash EQUAL -1)
    list(GET flat_names ${clash} other)
    message(FATAL_ERROR "Two data files share the package name \"${flat}\" (\"${other}\" already): "
                        "rename one of them")
  endif()
  list(APPEND flat_upper "${up}")
  list(APPEND flat_names "${flat}")

  get_filename_component(name "${rel}" NAME)
  get_filename_component(dir "${rel}" DIRECTORY)
  set(sub "data")
  if(NOT dir STREQUAL "")
    string(REPLACE "/" "\\" dir "${dir}")
    set(sub "data\\${dir}")
  endif()
  string(REPLACE "=" "?" key "${flat}")
  string(REPLACE "=" "?" sub "${sub}")
  string(REPLACE "=" "?" name "${name}")
  # BaseFolder|SubFolder|AskOverwrite|DisplayName|IsFolder|RegisterServer|OSMask|DestName
  string(APPEND file_lines "${key}=%INSTALLDIR%|${sub}|0||0|0|31|${name}\n")

  file(COPY_FILE ${DATA}/${rel} ${OUT}/${flat} ONLY_IF_DIFFERENT)
  file(SIZE ${DATA}/${rel} size)
  math(EXPR total_bytes "${total_bytes} + ${size}")
endforeach()

# Files of data that is gone (renamed or no longer made) leave the package.
file(GLOB old_data RELATIVE ${OUT} ${OUT}/data_*)
foreach(old IN LISTS old_data)
  list(FIND flat_names "${old}" keep)
  if(keep EQUAL -1)
    file(REMOVE ${OUT}/${old})
  endif()
endforeach()

# --- the setup file --------------------------------------------------------------
# The size the installation takes: every installed file, in KB rounded up (the
# installer compares it with the free space in KB), and as text in MB.
foreach(f README-UTF8.txt Dungeon Dungeon.png)
  if(EXISTS ${OUT}/${f})
    file(SIZE ${OUT}/${f} size)
    math(EXPR total_bytes "${total_bytes} + ${size}")
  endif()
endforeach()
math(EXPR size_kb "(${total_bytes} + 1023) / 1024")
math(EXPR size_tenths "(${size_kb} * 10 + 1023) / 1024")
math(EXPR size_mb "${size_tenths} / 10")
math(EXPR size_mb_tenth "${size_tenths} % 10")

set(t "; Setup file of the game's package, made by the build.\n")
string(APPEND t "[Install]\n")
string(APPEND t "SoftName=トーブダンジョン\n")
string(APPEND t "Title=トーブダンジョン セットアップ\n")
string(APPEND t "ProjectName=ToveDungeon\n")
string(APPEND t "Version=1.0\n")
string(APPEND t "License=Tove Dungeon Project\n")
string(APPEND t "Folder=%PROGRAMFILESDIR%\\ToveDungeon\n")
string(APPEND t "GroupName=トーブダンジョン\n")
string(APPEND t "RegistStartMenu=1\n")
string(APPEND t "CreateDesktop=1\n")
string(APPEND t "Registry=1\n")
string(APPEND t "UnInstall=1\n")
string(APPEND t "PackegeMethod=2\n")
string(APPEND t "ShowReadMe=1\n")
string(APPEND t "ReadMe=README.txt\n")
string(APPEND t "InstallSize=${size_mb}.${size_mb_tenth}MB\n")
string(APPEND t "InstallSizeInt=${size_kb}\n")
string(APPEND t "[LicenseInfo]\n")
string(APPEND t "UseLicenseInfo=1\n")
string(APPEND t "Publisher=Tove Dungeon Project\n")
string(APPEND t "[UnInstallOption]\n")
string(APPEND t "Registry=1\n")
string(APPEND t "[File]\n")
string(APPEND t "README-UTF8.txt=%INSTALLDIR%|doc|0|お読みください|0|0|31|README.txt\n")
if(have_game)
  string(APPEND t "Dungeon=|||トーブダンジョン\n")
endif()
if(have_icon)
  string(APPEND t "Dungeon.png=%INSTALLDIR%||0||0|0|31|Dungeon.png\n")
endif()
string(APPEND t "${file_lines}")
if(have_game)
  string(APPEND t "[StartMenuItem]\n")
  string(APPEND t "Menu=トーブダンジョン|Dungeon||1|0|%InstallDir%\n")
  string(APPEND t "Desktop=トーブダンジョン|Dungeon||0|0|%InstallDir%\n")
endif()
string(APPEND t "[Registry]\n")
string(APPEND t "Folder=%INSTALLDIR%|Software\\Tove\\Dungeon\\InstallDir|2|0\n")
string(APPEND t "Flag=1|Software\\Tove\\Dungeon\\Installed|2|3\n")
string(APPEND t "[DeleteKey]\n")
string(APPEND t "Game=2|Software\\Tove\\Dungeon\n")
string(REPLACE "\n" "\r\n" t "${t}")
file(WRITE ${OUT}/UNINST.UIS.utf8 "${t}")
foreach(f UNINST.UIS README.txt)
  execute_process(COMMAND iconv -f UTF-8 -t CP932 ${OUT}/${f}.utf8 OUTPUT_FILE ${OUT}/${f} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "iconv could not write ${f} in CP932")
  endif()
  file(REMOVE ${OUT}/${f}.utf8)
endforeach()
