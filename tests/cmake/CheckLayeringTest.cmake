# Runs the include check over the small tree in tests/fixtures/layering and holds it to the faults planted
# there, each reported with its file and line, and to silence about the includes that are allowed.
# cmake -DQX_SOURCE=<source root> -P CheckLayeringTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CheckTestSupport.cmake)
set(tree ${QX_SOURCE}/tests/fixtures/layering)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DQX_RULES=${tree}/rules.cmake -DQX_ROOT=${tree} -P ${QX_SOURCE}/cmake/CheckLayering.cmake
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

set(failures "")
if(result EQUAL 0)
  list(APPEND failures "the check passed a tree with upward includes")
endif()

# What must be reported: "file:line: start of the message".
set(expected
  "engine/core/UpNamed.cpp:3: includes engine/scene/Node.h: engine area 'core' may use only core "
  "engine/core/UpRelative.h:2: includes engine/scene/Node.h: engine area 'core' may use only core "
  "engine/core/UpAngled.cpp:3: includes engine/scene/Node.h: engine area 'core' may use only core "
  "engine/platform/Surface.h:3: includes engine/platform/linux/Window.h: a header of engine/platform passes"
  "engine/scene/Node.cpp:2: includes engine/platform/linux/Window.h: only engine/platform uses"
  "engine/scene/Sprite.cpp:2: includes engine/platform/linux/Window.h: only engine/platform uses"
  "game/title/CTitle.cpp:2: includes shell/Main.h: the game never includes shell/"
  "game/title/CTitle.cpp:3: includes engine/platform/linux/Window.h: only engine/platform uses"
  "qx_linux_include(engine/scene/Node.h engine/platform/linux/Window.h) is declared but no longer used"
  "game/common/Save.h:2: includes game/title/CTitle.h: game area 'common' may use only common "
  "game/common/Util.h:1: includes game/title/CTitle.h: game area 'common' may use only common "
  "game/common/Angled.h:3: includes game/title/CTitle.h: game area 'common' may use only common "
  "game/common/Angled.h:4: includes engine/platform/linux/Window.h: only engine/platform uses"
  "game/common/Angled.h:5: includes shell/Main.h: the game never includes shell/"
  "qx_game_include(game/common/Save.h game/title/Gone.h) is declared but no longer used")
foreach(fault ${expected})
  string(FIND "${output}" "${fault}" at)
  if(at EQUAL -1)
    list(APPEND failures "not reported: ${fault}")
  endif()
endforeach()
list(LENGTH expected count)
if(NOT output MATCHES "${count} include\\(s\\) point the wrong way")
  list(APPEND failures "more or fewer than the ${count} planted faults reported")
endif()

# Allowed: a name beside the file, relative downward, root paths down the order (quoted or in angle brackets),
# a name the tree does not hold (a package's header; an angle-bracket name is not looked for beside the file),
# engine/platform's sources and linux/'s own headers using linux/, a declared exception, and a game area's
# include of one below it (relative or rooted) or a declared one above it.
qx_expect_unreported(failures "${output}" "\n    "
  engine/core/Ref.cpp engine/core/UpAngled.cpp:2 engine/core/UpAngled.cpp:4 engine/scene/Node.h:
  engine/platform/File.cpp engine/platform/Declared.h engine/platform/linux/ engine/scene/Camera.cpp
  game/title/CTitle.cpp:1 game/title/CTitle.cpp:4 game/common/Declared.cpp game/common/Angled.h:2
  game/common/Angled.h:6)
qx_report_failures(failures "${output}")
