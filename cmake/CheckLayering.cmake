# Fails when an include points the wrong way: an engine area reaching an area it may not use (see the order and
# the ties in engine/CMakeLists.txt), the engine reaching game/ or shell/, or the game reaching shell/.
# cmake -DQX_RULES=<build>/engine_layering_rules.cmake -DQX_ROOT=<source> -P CheckLayering.cmake
cmake_minimum_required(VERSION 3.25)
include(${QX_RULES})

set(errors "")
function(qx_check_folder folder allowed_tops allowed_areas what)
  file(GLOB_RECURSE files ${QX_ROOT}/${folder}/*.h ${QX_ROOT}/${folder}/*.hpp ${QX_ROOT}/${folder}/*.cpp
       ${QX_ROOT}/${folder}/*.c ${QX_ROOT}/${folder}/*.inl)
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(engine|game|shell)/")
    foreach(line ${lines})
      string(REGEX MATCH "\"([a-z]+)/([^\"]*)\"" included "${line}")
      set(top ${CMAKE_MATCH_1})
      set(rest ${CMAKE_MATCH_2})
      file(RELATIVE_PATH shown ${QX_ROOT} ${file})
      if(NOT top IN_LIST allowed_tops)
        list(APPEND errors "${shown} includes ${top}/${rest}: ${what} never includes ${top}/")
      elseif(top STREQUAL "engine" AND allowed_areas)
        string(REGEX MATCH "^([^/]+)/" sub "${rest}")
        set(sub ${CMAKE_MATCH_1})
        if(sub AND NOT sub IN_LIST allowed_areas)
          list(JOIN allowed_areas ", " usable)
          string(CONCAT error "${shown} includes engine/${rest}: ${what} may use only ${usable} (add a dependency "
                              "or a named tie in engine/CMakeLists.txt if the design needs it)")
          list(APPEND errors "${error}")
        endif()
      endif()
    endforeach()
  endforeach()
  set(errors ${errors} PARENT_SCOPE)
endfunction()

foreach(area ${QX_AREAS})
  qx_check_folder(engine/${area} "engine" "${QX_ALLOWED_${area}}" "engine area '${area}'")
endforeach()
qx_check_folder(game "engine;game" "" "the game")

if(errors)
  list(LENGTH errors count)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "${count} include(s) point the wrong way:\n  ${text}")
endif()
