# Removes what an install put under a prefix (`make uninstall`), from the record the install left there:
#   cmake -DQX_PREFIX=<prefix> [-DQX_DESTDIR=<staging folder>] -P Uninstall.cmake
# The record (share/quorax/install-record under the prefix) names every file the install put there, those of
# an older install it replaced included, and every folder it made; no build folder is needed. Files go first,
# then the folders the install made, deepest first and only where that leaves them empty: a folder that was
# there before (share/applications, share/man/man6) stays, and so does one still holding another's files.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED QX_PREFIX OR "${QX_PREFIX}" STREQUAL "")
  message(FATAL_ERROR "Uninstall.cmake needs -DQX_PREFIX=...")
endif()
if(NOT IS_ABSOLUTE "${QX_PREFIX}")
  message(FATAL_ERROR "the prefix must be an absolute path, not ${QX_PREFIX}")
endif()
set(root "${QX_DESTDIR}${QX_PREFIX}")
string(REGEX REPLACE "(.)/+$" "\\1" root "${root}")
set(record "${root}/share/quorax/install-record")
if(NOT EXISTS "${record}")
  message(FATAL_ERROR "no install to remove under ${root}: ${record} is not there (give the PREFIX and "
                      "DESTDIR of the install)")
endif()

file(STRINGS "${record}" lines)
set(files "")
set(folders "")
foreach(line ${lines})
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  # A record that names a path outside the prefix is not one the install wrote: nothing is removed.
  set(path "")
  if(line MATCHES "^(file|folder) (.+)$")
    set(kind "${CMAKE_MATCH_1}")
    set(path "${CMAKE_MATCH_2}")
  endif()
  if(path STREQUAL "" OR path MATCHES "^/|(^|/)[.][.](/|$)")
    message(FATAL_ERROR "${record}: not a line of an install record: ${line}")
  endif()
  if(kind STREQUAL "file")
    list(APPEND files "${path}")
  else()
    list(APPEND folders "${path}")
  endif()
endforeach()

foreach(file ${files})
  set(path "${root}/${file}")
  if(IS_SYMLINK "${path}" OR (EXISTS "${path}" AND NOT IS_DIRECTORY "${path}"))
    message(STATUS "Removing: ${path}")
    file(REMOVE "${path}")
  endif()
endforeach()
file(REMOVE "${record}")

# A folder's path sorts after its parent's, and "." (the prefix itself, when the install made it) last.
# rmdir removes only an empty folder.
list(SORT folders ORDER DESCENDING)
foreach(folder ${folders})
  set(path "${root}/${folder}")
  if(folder STREQUAL ".")
    set(path "${root}")
  endif()
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    execute_process(COMMAND rmdir "${path}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
      message(STATUS "Removing: ${path}/")
    endif()
  endif()
endforeach()
