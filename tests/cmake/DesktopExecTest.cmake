# The desktop entry's Exec for a program path: as the entry format writes it (a table of paths with each
# character it treats apart), accepted by desktop-file-validate, and read back as a launcher reads it, the
# same path.
# cmake -DQX_SOURCE=<source root> -DQX_WORK=<scratch folder> -P DesktopExecTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CheckTestSupport.cmake)
include(${QX_SOURCE}/dist/DesktopExec.cmake)
find_program(python python3 REQUIRED)
find_program(validate desktop-file-validate REQUIRED)

# Pairs: the path, then its Exec value. Bracket arguments keep the backslashes as written.
set(cases
  [[/usr/games/quorax]]             [[/usr/games/quorax]]
  [[/opt/Quorax Games/games/quorax]] [["/opt/Quorax Games/games/quorax"]]
  [[/opt/100%/quorax]]              [[/opt/100%%/quorax]]
  [[/opt/a b%/quorax]]              [["/opt/a b%%/quorax"]]
  [[/opt/say "hi"/quorax]]          [["/opt/say \\"hi\\"/quorax"]]
  [[/opt/$HOME/quorax]]             [["/opt/\\$HOME/quorax"]]
  [[/opt/`id`/quorax]]              [["/opt/\\`id\\`/quorax"]]
  [[/opt/back\slash/quorax]]        [["/opt/back\\\\slash/quorax"]]
  [[/opt/it's/quorax]]              [["/opt/it's/quorax"]]
  [[/opt/a>b<c/quorax]]             [["/opt/a>b<c/quorax"]]
  [[/opt/~/quorax]]                 [["/opt/~/quorax"]]
  [[/opt/a|b&c/quorax]]             [["/opt/a|b&c/quorax"]]
  [[/opt/a*b?c#d/quorax]]           [["/opt/a*b?c#d/quorax"]]
  [[/opt/[x]=y,z/quorax]]           [[/opt/[x]=y,z/quorax]]
  [[/opt/游戏/quorax]]               [[/opt/游戏/quorax]])
# Characters no bracket argument can hold well: a tab and a newline, which the string value escapes.
list(APPEND cases "/opt/a\tb/quorax" "\"/opt/a\\tb/quorax\"" "/opt/a\nb/quorax" "\"/opt/a\\nb/quorax\"")

set(failures "")
file(MAKE_DIRECTORY ${QX_WORK})
list(LENGTH cases count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET cases ${i} path)
  list(GET cases ${j} expected)
  qx_desktop_exec(value "${path}")
  if(NOT value STREQUAL expected)
    list(APPEND failures "[${path}] gave Exec=${value}, not Exec=${expected}")
  endif()
  file(WRITE ${QX_WORK}/entry.desktop "[Desktop Entry]\nType=Application\nName=Q\nExec=${value}\n")
  execute_process(COMMAND ${python} ${QX_SOURCE}/tests/scripts/desktop_exec.py ${QX_WORK}/entry.desktop
                  OUTPUT_VARIABLE launched ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT launched STREQUAL "${path}\n")
    list(APPEND failures "a launcher reads Exec=${value} as [${launched}] ${error}, not [${path}]")
  endif()
  execute_process(COMMAND ${validate} ${QX_WORK}/entry.desktop OUTPUT_VARIABLE error ERROR_VARIABLE error
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT error STREQUAL "")
    list(APPEND failures "desktop-file-validate refused Exec=${value}: ${error}")
  endif()
endforeach()
qx_report_failures(failures)
