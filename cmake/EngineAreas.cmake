# The helpers behind engine/CMakeLists.txt: one static library per engine area, and the rules of which area may
# include which (and who may include engine/platform/linux/), checked over engine/ and game/ by
# cmake/CheckLayering.cmake.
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
  set(rules "set(QX_AREAS ${areas})\n")
  foreach(area ${areas})
    list(PREPEND targets engine_${area})
    get_property(allowed GLOBAL PROPERTY QX_ENGINE_ALLOWED_${area})
    string(APPEND rules "set(QX_ALLOWED_${area} ${allowed})\n")
  endforeach()
  get_property(exceptions GLOBAL PROPERTY QX_LINUX_EXCEPTIONS)
  string(APPEND rules "set(QX_LINUX_EXCEPTIONS ${exceptions})\n")
  file(CONFIGURE OUTPUT ${QX_LAYERING_RULES} CONTENT "${rules}")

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
endfunction()
