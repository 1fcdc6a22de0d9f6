# The helpers behind engine/CMakeLists.txt and game/CMakeLists.txt: one static library per engine area, the
# game's areas (folders of the one game library), and the rules of which area may include which (and who may
# include engine/platform/linux/), checked over engine/ and game/ by cmake/CheckLayering.cmake.
set(QX_ENGINE_DIR ${PROJECT_SOURCE_DIR}/engine)
set(QX_LAYERING_RULES ${PROJECT_BINARY_DIR}/engine_layering_rules.cmake)

# qx_engine_area(<folder> [DEPENDS areas...] [PACKAGES targets...] [PUBLIC_PACKAGES targets...] [INCLUDES dirs...])
# An area declared before its folder exists (arriving from another branch) is an empty interface library.
function(qx_engine_area name)
  cmake_parse_arguments(A "" "" "DEPENDS;PACKAGES;PUBLIC_PACKAGES;INCLUDES" ${ARGN})
  get_property(declared GLOBAL PROPERTY QX_ENGINE_AREAS)
  if(name IN_LIST declared)
    message(FATAL_ERROR "engine area '${name}' is declared twice in engine/CMakeLists.txt")
  endif()
  set(allowed ${name})
  set(links "")
  foreach(dep ${A_DEPENDS})
    if(NOT dep IN_LIST declared)
      message(FATAL_ERROR "engine area '${name}' depends on '${dep}', which must be declared before it in "
                          "engine/CMakeLists.txt (areas are listed from the bottom up)")
    endif()
    get_property(dep_allowed GLOBAL PROPERTY QX_ENGINE_ALLOWED_${dep})
    list(APPEND allowed ${dep_allowed})
    list(APPEND links engine_${dep})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY QX_ENGINE_ALLOWED_${name} ${allowed})
  set_property(GLOBAL APPEND PROPERTY QX_ENGINE_AREAS ${name})

  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${QX_ENGINE_DIR}/${name}/*.cpp ${QX_ENGINE_DIR}/${name}/*.c)
  set(target engine_${name})
  if(srcs)
    add_library(${target} STATIC ${srcs})
    set(public PUBLIC)
    set(private PRIVATE)
    # Ties make a few areas mutual: let the linker see each of them more than once.
    set_property(TARGET ${target} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
  else()
    add_library(${target} INTERFACE)
    set(public INTERFACE)
    set(private INTERFACE)
  endif()
  target_include_directories(${target} ${public} ${PROJECT_SOURCE_DIR})
  if(A_INCLUDES)
    target_include_directories(${target} SYSTEM ${private} ${A_INCLUDES})
  endif()
  target_link_libraries(${target} ${public} ${links} ${A_PUBLIC_PACKAGES})
  target_link_libraries(${target} ${private} ${A_PACKAGES})
endfunction()

# qx_engine_tie(<from> <to> "<reason>"): <from> may include <to> although <to> sits above it.
function(qx_engine_tie from to reason)
  get_property(declared GLOBAL PROPERTY QX_ENGINE_AREAS)
  foreach(area ${from} ${to})
    if(NOT area IN_LIST declared)
      message(FATAL_ERROR "qx_engine_tie(${from} ${to}): '${area}' is not a declared engine area")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QX_ENGINE_ALLOWED_${from} ${to})
  set_property(GLOBAL APPEND PROPERTY QX_ENGINE_TIES "${from} -> ${to}: ${reason}")
  get_target_property(type engine_${from} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(engine_${from} INTERFACE engine_${to})
  else()
    target_link_libraries(engine_${from} PUBLIC engine_${to})
  endif()
endfunction()

# qx_linux_include(<file> <header> "<reason>"): <file> (from the source root) may include <header> from
# engine/platform/linux/, which is otherwise engine/platform's own. One line per include, not per area, so that
# each use left to move behind engine/platform's classes is named.
function(qx_linux_include file header reason)
  if(NOT header MATCHES "^engine/platform/linux/")
    message(FATAL_ERROR "qx_linux_include(${file} ${header}): the header is not in engine/platform/linux/")
  endif()
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${file})
    message(FATAL_ERROR "qx_linux_include(${file} ${header}): there is no ${file}")
  endif()
  set_property(GLOBAL APPEND PROPERTY QX_LINUX_EXCEPTIONS "${file}|${header}")
endfunction()

# <allowed> as a text in the order of <areas>, bottom up.
function(qx_in_order areas allowed out)
  set(ordered "")
  foreach(area ${areas})
    if(area IN_LIST allowed)
      list(APPEND ordered ${area})
    endif()
  endforeach()
  list(JOIN ordered " " text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Writes the rules the include check reads, and the listing `make areas` prints.
function(qx_write_layering_rules)
  get_property(areas GLOBAL PROPERTY QX_ENGINE_AREAS)
  set(rules "set(QX_AREAS ${areas})\n")
  set(listing "The engine's areas, bottom up (engine/CMakeLists.txt), each with what it may include:\n")
  foreach(area ${areas})
    get_property(allowed GLOBAL PROPERTY QX_ENGINE_ALLOWED_${area})
    string(APPEND rules "set(QX_ALLOWED_${area} ${allowed})\n")
    qx_in_order("${areas}" "${allowed}" shown)
    string(APPEND listing "  ${area}: ${shown}\n")
  endforeach()
  get_property(ties GLOBAL PROPERTY QX_ENGINE_TIES)
  string(APPEND listing "Ties that point up:\n")
  foreach(tie IN LISTS ties)
    string(APPEND listing "  ${tie}\n")
  endforeach()
  get_property(exceptions GLOBAL PROPERTY QX_LINUX_EXCEPTIONS)
  string(APPEND rules "set(QX_LINUX_EXCEPTIONS ${exceptions})\n")

  get_property(game_areas GLOBAL PROPERTY QX_GAME_AREAS)
  if(game_areas)
    string(APPEND rules "set(QX_GAME_AREAS ${game_areas})\n")
    string(APPEND listing "The game's areas, bottom up (game/CMakeLists.txt), each with what it may include:\n")
    foreach(area ${game_areas})
      get_property(allowed GLOBAL PROPERTY QX_GAME_ALLOWED_${area})
      string(APPEND rules "set(QX_GAME_ALLOWED_${area} ${allowed})\n")
      qx_in_order("${game_areas}" "${allowed}" shown)
      string(APPEND listing "  ${area}: ${shown}\n")
    endforeach()
    get_property(game_exceptions GLOBAL PROPERTY QX_GAME_EXCEPTIONS)
    string(APPEND rules "set(QX_GAME_EXCEPTIONS ${game_exceptions})\n")
    get_property(reasons GLOBAL PROPERTY QX_GAME_EXCEPTION_REASONS)
    string(APPEND listing "Includes that point up, each declared:\n")
    if(NOT reasons)
      string(APPEND listing "  none\n")
    endif()
    foreach(reason IN LISTS reasons)
      string(APPEND listing "  ${reason}\n")
    endforeach()
  endif()
  # Called from game/ as well, where this file's variables are not in scope.
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/engine_layering_rules.cmake CONTENT "${rules}")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/areas.txt CONTENT "${listing}")
endfunction()

# Places undeclared folders, makes the `engine` target and the include check.
function(qx_engine_finish)
  get_property(declared GLOBAL PROPERTY QX_ENGINE_AREAS)
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${QX_ENGINE_DIR}/*)
  foreach(entry ${entries})
    get_filename_component(name ${entry} NAME)
    if(IS_DIRECTORY ${entry} AND NOT name IN_LIST declared)
      message(WARNING "engine/${name} has no line in engine/CMakeLists.txt: it builds above every other area "
                      "for now. Add `qx_engine_area(${name} DEPENDS <areas it uses> PACKAGES <packages>)` in its "
                      "place in the order there.")
      get_property(all GLOBAL PROPERTY QX_ENGINE_AREAS)
      qx_engine_area(${name} DEPENDS ${all})
    endif()
  endforeach()

  get_property(areas GLOBAL PROPERTY QX_ENGINE_AREAS)
  set(targets "")
  foreach(area ${areas})
    list(PREPEND targets engine_${area})
  endforeach()
  qx_write_layering_rules()

  add_library(engine INTERFACE)
  target_link_libraries(engine INTERFACE ${targets})

  # Every build runs the check again when a source or header changes.
  file(GLOB_RECURSE checked CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/engine/*.h ${PROJECT_SOURCE_DIR}/engine/*.cpp ${PROJECT_SOURCE_DIR}/engine/*.c
    ${PROJECT_SOURCE_DIR}/game/*.h ${PROJECT_SOURCE_DIR}/game/*.cpp
    ${PROJECT_SOURCE_DIR}/shell/*.h ${PROJECT_SOURCE_DIR}/shell/*.cpp)
  set(stamp ${PROJECT_BINARY_DIR}/engine_layering.stamp)
  set(check ${CMAKE_COMMAND} -DQX_RULES=${QX_LAYERING_RULES} -DQX_ROOT=${PROJECT_SOURCE_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake)
  add_custom_command(OUTPUT ${stamp} COMMAND ${check} COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${checked} ${QX_LAYERING_RULES} ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake
    COMMENT "Checking include directions between engine areas" VERBATIM)
  add_custom_target(engine_layering ALL DEPENDS ${stamp})
  set_property(GLOBAL PROPERTY QX_LAYERING_CHECK "${check}")
  add_custom_target(areas COMMAND ${CMAKE_COMMAND} -E cat ${PROJECT_BINARY_DIR}/areas.txt VERBATIM)
endfunction()

# qx_game_area(<folder> [DEPENDS areas...]): a folder of game/ and the areas below it that it uses. The game is
# one static library; its areas exist for the include check alone.
function(qx_game_area name)
  cmake_parse_arguments(A "" "" "DEPENDS" ${ARGN})
  get_property(declared GLOBAL PROPERTY QX_GAME_AREAS)
  if(name IN_LIST declared)
    message(FATAL_ERROR "game area '${name}' is declared twice in game/CMakeLists.txt")
  endif()
  set(allowed ${name})
  foreach(dep ${A_DEPENDS})
    if(NOT dep IN_LIST declared)
      message(FATAL_ERROR "game area '${name}' depends on '${dep}', which must be declared before it in "
                          "game/CMakeLists.txt (areas are listed from the bottom up)")
    endif()
    get_property(dep_allowed GLOBAL PROPERTY QX_GAME_ALLOWED_${dep})
    list(APPEND allowed ${dep_allowed})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY QX_GAME_ALLOWED_${name} ${allowed})
  set_property(GLOBAL APPEND PROPERTY QX_GAME_AREAS ${name})
endfunction()

# qx_game_include(<file> <header> "<reason>"): <file> (from the source root) may include <header> although the
# header's area sits above the file's. One line per include, not per area, so that each use left to turn into a
# factory or a callback is named.
function(qx_game_include file header reason)
  foreach(path ${file} ${header})
    if(NOT path MATCHES "^game/")
      message(FATAL_ERROR "qx_game_include(${file} ${header}): ${path} is not in game/")
    endif()
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
      message(FATAL_ERROR "qx_game_include(${file} ${header}): there is no ${path}")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QX_GAME_EXCEPTIONS "${file}|${header}")
  # A semicolon would split the reason into two entries of the listing.
  string(REPLACE ";" "," reason "${reason}")
  set_property(GLOBAL APPEND PROPERTY QX_GAME_EXCEPTION_REASONS "${file} -> ${header}: ${reason}")
endfunction()

# Places undeclared folders of game/ above every game area and writes the rules again with the game's areas.
function(qx_game_finish)
  get_property(declared GLOBAL PROPERTY QX_GAME_AREAS)
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/game/*)
  foreach(entry ${entries})
    get_filename_component(name ${entry} NAME)
    if(IS_DIRECTORY ${entry} AND NOT name IN_LIST declared)
      message(WARNING "game/${name} has no line in game/CMakeLists.txt: it is checked as above every other "
                      "area for now. Add `qx_game_area(${name} DEPENDS <areas it uses>)` in its place in the "
                      "order there.")
      get_property(all GLOBAL PROPERTY QX_GAME_AREAS)
      qx_game_area(${name} DEPENDS ${all})
    endif()
  endforeach()
  qx_write_layering_rules()
endfunction()
