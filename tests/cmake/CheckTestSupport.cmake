# What the script tests of the build's checks share: a list of failures, and the end that reports them.

# Adds "reported although allowed: <name>" to the list named <qx_failures_var> for each name after <prefix>
# that <output> holds as <prefix><name>.
function(qx_expect_unreported qx_failures_var output prefix)
  set(found ${${qx_failures_var}})
  foreach(clean ${ARGN})
    string(FIND "${output}" "${prefix}${clean}" at)
    if(NOT at EQUAL -1)
      list(APPEND found "reported although allowed: ${clean}")
    endif()
  endforeach()
  set(${qx_failures_var} "${found}" PARENT_SCOPE)
endfunction()

# Fails the script with every failure of the list named <qx_failures_var>, one a line, followed by what the
# check said when that is given.
function(qx_report_failures qx_failures_var)
  if(${qx_failures_var})
    list(JOIN ${qx_failures_var} "\n  " text)
    if(ARGC GREATER 1)
      string(APPEND text "\nThe check said:\n${ARGV1}")
    endif()
    message(FATAL_ERROR "${text}")
  endif()
endfunction()
