# Holds cmake/EmbedCsv.cmake to the text the master table readers take: each row ended by "<EOL>" whatever line
# ends the file has (LF, CRLF, none after the last row), empty rows kept, and a table it cannot carry refused.
# cmake -DQX_SOURCE=<source root> -DQX_WORK=<scratch folder> -P EmbedCsvTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CheckTestSupport.cmake)
file(REMOVE_RECURSE ${QX_WORK})
file(MAKE_DIRECTORY ${QX_WORK})
set(failures "")

# Runs the step over <bytes> (hex) and gives the bytes of the text it defines (hex), or the step's error.
function(embed name bytes out)
  string(REGEX REPLACE "(..)" "\\\\x\\1" escaped "${bytes}")
  # CMake cannot write a NUL byte or a lone CR byte for byte; printf can.
  execute_process(COMMAND printf "${escaped}" OUTPUT_FILE ${QX_WORK}/${name}.csv)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DQX_CSV=${QX_WORK}/${name}.csv -DQX_NAME=${name}.csv -DQX_SYMBOL=kTable
            -DQX_OUT=${QX_WORK}/${name}.cpp -P ${QX_SOURCE}/cmake/EmbedCsv.cmake
    RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    string(REGEX REPLACE "[ \n]+" " " error "${error}")
    set(${out} "error: ${error}" PARENT_SCOPE)
    return()
  endif()
  file(READ ${QX_WORK}/${name}.cpp source)
  string(REGEX MATCHALL "\\\\x[0-9a-f][0-9a-f]" escapes "${source}")
  list(JOIN escapes "" text)
  string(REPLACE "\\x" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# "a,b" "" "c" as the readers take them: a,b<EOL><EOL>c<EOL>, with a UTF-8 cell (é) to show bytes pass as they are.
set(eol "3c454f4c3e")
set(table "612c62${eol}${eol}c3a9${eol}")
# name | file bytes | expected text, or "error: <the message, or its start>"
set(cases
  "lf|612c620a0ac3a90a|${table}"
  "crlf|612c620d0a0d0ac3a90d0a|${table}"
  "no_last_break|612c620a0ac3a9|${table}"
  "long|303132333435363738396162636465666768|303132333435363738396162636465666768${eol}"
  "empty||error: ${QX_WORK}/empty.csv: the table is empty"
  "eol_in_cell|613c454f4c3e620a|error: ${QX_WORK}/eol_in_cell.csv: \"<EOL>\" in a cell would split its row"
  "nul|6100620a|error: ${QX_WORK}/nul.csv: a NUL byte")
foreach(case ${cases})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 bytes)
  list(GET parts 2 expected)
  embed(${name} "${bytes}" got)
  # An error is matched by the start of its message, a text as a whole.
  set(failed FALSE)
  if(expected MATCHES "^error: (.*)$")
    string(FIND "${got}" "${CMAKE_MATCH_1}" at)
    if(NOT got MATCHES "^error: " OR at EQUAL -1)
      set(failed TRUE)
    endif()
  elseif(NOT got STREQUAL expected)
    set(failed TRUE)
  endif()
  if(failed)
    list(APPEND failures "${name}: expected ${expected}\n    got ${got}")
  endif()
endforeach()

qx_report_failures(failures)
