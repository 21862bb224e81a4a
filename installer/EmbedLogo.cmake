# Writes the installer's built-in logo into a C++ source: the bytes of the
# generator's setup/logo.bmp as an array, so that the program shows the
# picture wherever it runs (the shared uninstaller has no package beside
# it). Run with -DLOGO=<file or empty> -DOUT=<source>; without a picture
# (a build that makes no data) the array is empty and the area stays navy.
cmake_minimum_required(VERSION 3.25)

set(bytes "")
set(size 0)
if(DEFINED LOGO AND NOT LOGO STREQUAL "")
  if(NOT EXISTS ${LOGO})
    message(FATAL_ERROR "The generator's ${LOGO} is missing: build the target gamedata first")
  endif()
  file(READ ${LOGO} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Lines of 32 bytes.
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
endif()
set(text "// Made by installer/EmbedLogo.cmake from the generator's logo; do not edit.\n")
string(APPEND text "#include \"installer/BuiltInLogo.h\"\n\n")
string(APPEND text "namespace {\nconst unsigned char kBuiltInLogoBytes[] = {\n${bytes}0};\n}  // namespace\n\n")
string(APPEND text "std::string BuiltInLogo() { return std::string(reinterpret_cast<const char*>(kBuiltInLogoBytes), ${size}); }\n")
file(WRITE ${OUT} "${text}")
