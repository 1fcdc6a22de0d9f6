# qx_desktop_exec(<var> <program path>): the path as a desktop entry's Exec value names it, for any path.
# The entry format's rules, in the order a launcher undoes them: an argument holding a reserved character
# (space, tab, newline, " ' \ > < ~ | & ; $ * ? # `) is quoted whole in double quotes, with " ` $ \ escaped by
# a backslash inside; a literal % is %%; then the value is a string, whose own escapes (\\, \n, \t, \r) come
# on top, so that one backslash of the path is four in the file.
function(qx_desktop_exec out path)
  string(REPLACE "%" "%%" value "${path}")
  if(value MATCHES "[ \t\n\"'\\\\><~|&;$*?#`]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" value "${value}")
    set(value "\"${value}\"")
  endif()
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
