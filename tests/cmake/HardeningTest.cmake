# The release program is hardened as Debian's packages are, checked without building it: the release
# configuration is made in a scratch folder, and a small probe is compiled with the flags the program's main
# source gets there and linked with the program's own link flags; its headers and imports must show PIE,
# RELRO with BIND_NOW, the stack protector and fortified calls (tests/scripts/hardening_check.sh, which the
# release build runs on the program itself). The check is held to a probe built without any of it too, which
# it must refuse naming each part.
# cmake -DQX_SOURCE=<source root> -DQX_WORK=<scratch folder> -P HardeningTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CheckTestSupport.cmake)
set(check bash ${QX_SOURCE}/tests/scripts/hardening_check.sh)
set(probe ${QX_SOURCE}/tests/fixtures/hardening/probe.cpp)
set(failures "")
file(REMOVE_RECURSE ${QX_WORK})
file(MAKE_DIRECTORY ${QX_WORK})

# The release configuration as `make build` makes it, with the compilers it would find.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX --unset=CFLAGS --unset=CXXFLAGS --unset=LDFLAGS
          ${CMAKE_COMMAND} -S ${QX_SOURCE} -B ${QX_WORK}/release -G Ninja -DCMAKE_BUILD_TYPE=Release
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the release configuration failed:\n${output}")
endif()

# The main source's compile command, its own source, object and dependency file left out.
file(READ ${QX_WORK}/release/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(compile "")
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  if(file MATCHES "/shell/main[.]cpp$")
    string(JSON command GET "${commands}" ${i} command)
    separate_arguments(compile UNIX_COMMAND "${command}")
    break()
  endif()
endforeach()
if(NOT compile)
  message(FATAL_ERROR "no compile command for shell/main.cpp in the release configuration")
endif()
set(probe_compile "")
set(skip OFF)
foreach(arg ${compile})
  if(skip)
    set(skip OFF)
  elseif(arg MATCHES "^-(o|c|MT|MF|MQ)$")
    set(skip ON)
  elseif(NOT arg STREQUAL "-MD")
    list(APPEND probe_compile "${arg}")
  endif()
endforeach()
list(GET probe_compile 0 compiler)

# The program's link flags, from its link step in build.ninja.
file(STRINGS ${QX_WORK}/release/build.ninja ninja)
set(in_link OFF)
set(link_flags "")
foreach(line ${ninja})
  if(line MATCHES "^build shell/quorax: CXX_EXECUTABLE_LINKER")
    set(in_link ON)
  elseif(in_link AND line MATCHES "^  (FLAGS|LINK_FLAGS) = (.*)$")
    separate_arguments(flags UNIX_COMMAND "${CMAKE_MATCH_2}")
    list(APPEND link_flags ${flags})
  elseif(in_link AND NOT line MATCHES "^  ")
    break()
  endif()
endforeach()

execute_process(COMMAND ${probe_compile} -c ${probe} -o ${QX_WORK}/probe.o
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the probe does not compile as the release's main source:\n${output}")
endif()
execute_process(COMMAND ${compiler} ${link_flags} ${QX_WORK}/probe.o -o ${QX_WORK}/probe
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the probe does not link as the release program:\n${output}")
endif()
execute_process(COMMAND ${check} ${QX_WORK}/probe RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  list(APPEND failures "built as the release program: ${output}")
endif()

# The check itself: a probe with none of the hardening is refused, each part named.
execute_process(
  COMMAND ${compiler} -O2 -fno-stack-protector -U_FORTIFY_SOURCE -fno-PIE -no-pie -Wl,-z,norelro -Wl,-z,lazy
          ${probe} -o ${QX_WORK}/plain
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the plain probe does not build:\n${output}")
endif()
execute_process(COMMAND ${check} ${QX_WORK}/plain RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0)
  list(APPEND failures "the check passed a probe built without hardening")
endif()
foreach(part PIE RELRO BIND_NOW "stack protector" "fortified calls")
  string(FIND "${output}" "${part}" at)
  if(at EQUAL -1)
    list(APPEND failures "the check did not name ${part} missing: ${output}")
  endif()
endforeach()
qx_report_failures(failures)
