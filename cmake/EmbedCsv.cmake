# Turns a master table (assets/data/<table>.csv, one row a line) into a C++ source that defines <symbol> as its
# text the way the game's readers take it: every row ended by "<EOL>" in place of its line break (a CR before the
# break goes too; a last row without a break still counts). Each byte is written as an escape, so the source's
# own encoding never touches the table.
# cmake -DQX_CSV=<csv> -DQX_NAME=<shown name> -DQX_SYMBOL=<name> -DQX_OUT=<source> -P EmbedCsv.cmake
cmake_minimum_required(VERSION 3.25)

file(READ ${QX_CSV} hex HEX)
if(hex STREQUAL "")
  message(FATAL_ERROR "${QX_CSV}: the table is empty")
endif()
# "\xHH" per byte: a "\x" starts each byte alone, so the replacements below match whole bytes only.
string(REGEX REPLACE "(..)" "\\\\x\\1" bytes "${hex}")
if(bytes MATCHES "\\\\x00")
  message(FATAL_ERROR "${QX_CSV}: a NUL byte would end the table early")
endif()
if(bytes MATCHES "\\\\x3c\\\\x45\\\\x4f\\\\x4c\\\\x3e")
  message(FATAL_ERROR "${QX_CSV}: \"<EOL>\" in a cell would split its row")
endif()
string(REPLACE "\\x0d\\x0a" "\\x0a" bytes "${bytes}")
if(NOT bytes MATCHES "\\\\x0a$")
  string(APPEND bytes "\\x0a")
endif()
string(REPLACE "\\x0a" "\\x3c\\x45\\x4f\\x4c\\x3e" bytes "${bytes}")
# Sixteen bytes to a line of the source.
string(REGEX REPLACE "(................................................................)" "\\1\"\n    \"" bytes
                     "${bytes}")
string(REGEX REPLACE "\"\n    \"$" "" bytes "${bytes}")

file(WRITE ${QX_OUT} "// Made from ${QX_NAME} by cmake/EmbedCsv.cmake.\n"
                     "#include \"game/data/csv/MasterCsv.h\"\n\n"
                     "// clang-format off\n"
                     "const char* const ${QX_SYMBOL} =\n    \"${bytes}\";\n"
                     "// clang-format on\n")
