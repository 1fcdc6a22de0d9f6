# Compiles the small tree in tests/fixtures/linkorder, runs the link-order check over its objects and holds it
# to the uses planted there: two upward ones and an object outside every area reported, and silence about the
# uses that are allowed (downward, and upward through a declared include).
# cmake -DQX_SOURCE=<source root> -DQX_CXX=<compiler> -DQX_NM=<nm> -DQX_WORK=<scratch folder> -P CheckGameLinksTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CheckTestSupport.cmake)
set(tree ${QX_SOURCE}/tests/fixtures/linkorder)
file(REMOVE_RECURSE ${QX_WORK})

# Each source and where its object goes below the scratch folder.
set(sources low/Low.cpp low/Low.cpp.o low/Table.cpp generated/game/low/Table.cpp.o mid/Mid.cpp mid/Mid.cpp.o
    high/High.cpp high/High.cpp.o other/Stray.cpp other/Stray.cpp.o)
set(objects "")
while(sources)
  list(POP_FRONT sources source object)
  get_filename_component(dir ${QX_WORK}/${object} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND ${QX_CXX} -c -O0 ${tree}/${source} -o ${QX_WORK}/${object} RESULT_VARIABLE result
                  ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not compile ${source}:\n${errors}")
  endif()
  string(APPEND objects "${QX_WORK}/${object}\n")
endwhile()
file(WRITE ${QX_WORK}/objects.txt "${objects}")

execute_process(
  COMMAND ${CMAKE_COMMAND} -DQX_RULES=${tree}/rules.cmake -DQX_NM=${QX_NM} -DQX_OBJECTS=${QX_WORK}/objects.txt
          -DQX_OBJECT_DIR=${QX_WORK} -P ${QX_SOURCE}/cmake/CheckGameLinks.cmake
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
# The message may wrap; the faults are one a line.
string(REGEX REPLACE "[ \n]+" " " flat "${output}")

set(failures "")
if(result EQUAL 0)
  list(APPEND failures "the check passed objects that use names defined above")
endif()
foreach(fault "low/Low.cpp.o: uses .*highValue.*, defined only in game/high above game/low"
              "generated/game/low/Table.cpp.o: uses .*highTable.*, defined only in game/high above game/low"
              "other/Stray.cpp.o: not in a folder of a game area" "3 fault\\(s\\)")
  if(NOT flat MATCHES "${fault}")
    list(APPEND failures "not reported: ${fault}")
  endif()
endforeach()
qx_expect_unreported(failures "${output}" "" mid/Mid.cpp.o high/High.cpp.o)
qx_report_failures(failures "${output}")
