# Fails when an include points the wrong way: an engine area reaching an area it may not use (see the order and
# the ties in engine/CMakeLists.txt), a game area reaching one above it without a declared exception (see
# game/CMakeLists.txt), the engine reaching game/ or shell/, the game reaching shell/, or anything
# outside engine/platform reaching the Linux stand-ins in engine/platform/linux/ without a declared exception, or
# a header of engine/platform outside linux/ passing them on to every file that includes it.
# Includes are resolved as the compiler does: a quoted name next to the including file first ("Foo.h",
# "../x/Foo.h"), else from the include root; an angle-bracket name from the include root alone. The include root
# of engine/, game/ and shell/ is the source root; a name that lands on no file of the tree (a system or package
# header) is not checked. Each fault is reported as "file:line: ...".
# cmake -DQX_RULES=<build>/engine_layering_rules.cmake -DQX_ROOT=<source> -P CheckLayering.cmake
cmake_minimum_required(VERSION 3.25)
include(${QX_RULES})

set(errors "")
set(exceptions_used "")
set(linux_dir "engine/platform/linux/")

# The 1-based line of the first include line `text` in `file` (the check reads only include lines, so the
# number is looked up for faults alone).
function(qx_line_of file text out)
  file(READ ${file} content)
  string(FIND "${content}" "${text}" at)
  set(line 0)
  if(at GREATER_EQUAL 0)
    string(SUBSTRING "${content}" 0 ${at} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks line)
  endif()
  math(EXPR line "${line} + 1")
  set(${out} ${line} PARENT_SCOPE)
endfunction()

# Where an include lands, relative to the source root; empty when it is not a file of the tree. <quoted> is true
# for the "..." form, which looks beside the including file first.
function(qx_resolve_include file name quoted out)
  get_filename_component(dir ${file} DIRECTORY)
  get_filename_component(beside "${name}" ABSOLUTE BASE_DIR "${dir}")
  get_filename_component(rooted "${name}" ABSOLUTE BASE_DIR "${QX_ROOT}")
  set(found "")
  if(quoted AND EXISTS "${beside}" AND NOT IS_DIRECTORY "${beside}")
    set(found "${beside}")
  elseif(EXISTS "${rooted}" AND NOT IS_DIRECTORY "${rooted}")
    set(found "${rooted}")
  endif()
  set(relative "")
  if(found)
    file(RELATIVE_PATH relative ${QX_ROOT} "${found}")
    if(relative MATCHES "^\\.\\./")
      set(relative "")
    endif()
  endif()
  set(${out} "${relative}" PARENT_SCOPE)
endfunction()

# Checks the files of <folder>: includes may reach the tops in <allowed_tops>, and within <area_top> only the
# areas in <allowed_areas> (any area when that is empty) or a "file|header" pair of <declared>. <who> names the
# files in the message about tops, <what> in the one about areas, <place> says where to declare.
function(qx_check_folder folder allowed_tops area_top allowed_areas declared who what place)
  file(GLOB_RECURSE files ${QX_ROOT}/${folder}/*.h ${QX_ROOT}/${folder}/*.hpp ${QX_ROOT}/${folder}/*.cpp
       ${QX_ROOT}/${folder}/*.c ${QX_ROOT}/${folder}/*.inl)
  foreach(file ${files})
    file(RELATIVE_PATH shown ${QX_ROOT} ${file})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*(\"[^\"]+\"|<[^>]+>)")
    foreach(line ${lines})
      string(REGEX MATCH "include[ \t]*(\"([^\"]+)\"|<([^>]+)>)" ignored "${line}")
      if(NOT "${CMAKE_MATCH_2}" STREQUAL "")
        qx_resolve_include(${file} "${CMAKE_MATCH_2}" TRUE included)
      else()
        qx_resolve_include(${file} "${CMAKE_MATCH_3}" FALSE included)
      endif()
      if(NOT included MATCHES "^(engine|game|shell)/(.*)$")
        continue()
      endif()
      set(top ${CMAKE_MATCH_1})
      set(rest ${CMAKE_MATCH_2})
      set(fault "")
      if(NOT top IN_LIST allowed_tops)
        set(fault "includes ${included}: ${who} never includes ${top}/")
      elseif(included MATCHES "^${linux_dir}" AND NOT shown MATCHES "^${linux_dir}"
             AND (NOT shown MATCHES "^engine/platform/" OR shown MATCHES "\\.(h|hpp|inl)$"))
        set(key "${shown}|${included}")
        if(key IN_LIST QX_LINUX_EXCEPTIONS)
          list(APPEND exceptions_used ${key})
        elseif(shown MATCHES "^engine/platform/")
          string(CONCAT fault "includes ${included}: a header of engine/platform passes the Linux stand-ins on "
                              "to every file that includes it (declare what the header names and include "
                              "linux/ in its .cpp, or declare this include with its reason by "
                              "qx_linux_include in engine/CMakeLists.txt)")
        else()
          string(CONCAT fault "includes ${included}: only engine/platform uses the Linux stand-ins (reach them "
                              "through engine/platform's own classes, or declare this include with its reason "
                              "by qx_linux_include in engine/CMakeLists.txt)")
        endif()
      elseif(top STREQUAL area_top AND allowed_areas)
        string(REGEX MATCH "^([^/]+)/" sub "${rest}")
        set(sub ${CMAKE_MATCH_1})
        set(key "${shown}|${included}")
        if(sub AND NOT sub IN_LIST allowed_areas)
          if(key IN_LIST declared)
            list(APPEND exceptions_used ${key})
          else()
            list(JOIN allowed_areas ", " usable)
            string(CONCAT fault "includes ${included}: ${what} may use only ${usable} (${place})")
          endif()
        endif()
      endif()
      if(NOT fault STREQUAL "")
        qx_line_of(${file} "${line}" number)
        list(APPEND errors "${shown}:${number}: ${fault}")
      endif()
    endforeach()
  endforeach()
  set(errors ${errors} PARENT_SCOPE)
  set(exceptions_used ${exceptions_used} PARENT_SCOPE)
endfunction()

foreach(area ${QX_AREAS})
  qx_check_folder(engine/${area} "engine" "engine" "${QX_ALLOWED_${area}}" "" "engine area '${area}'"
                  "engine area '${area}'"
                  "add a dependency or a named tie in engine/CMakeLists.txt if the design needs it")
endforeach()
if(QX_GAME_AREAS)
  string(CONCAT hint "reach what sits above through a factory, a callback or an interface set from above, or "
                     "declare this include with its reason by qx_game_include in game/CMakeLists.txt")
  foreach(area ${QX_GAME_AREAS})
    qx_check_folder(game/${area} "engine;game" "game" "${QX_GAME_ALLOWED_${area}}" "${QX_GAME_EXCEPTIONS}"
                    "the game" "game area '${area}'" "${hint}")
  endforeach()
else()
  qx_check_folder(game "engine;game" "" "" "" "the game" "" "")
endif()

# An exception nothing needs any more goes, so that the list stays the list of what is left to move.
foreach(kind linux game)
  string(TOUPPER ${kind} upper)
  foreach(key ${QX_${upper}_EXCEPTIONS})
    if(NOT key IN_LIST exceptions_used)
      string(REPLACE "|" " " shown "${key}")
      list(APPEND errors "qx_${kind}_include(${shown}) is declared but no longer used: remove it")
    endif()
  endforeach()
endforeach()

if(errors)
  list(LENGTH errors count)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "${count} include(s) point the wrong way:\n  ${text}")
endif()
