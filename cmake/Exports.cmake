# qv_read_exports(<file> <out var>): the symbol names of an export list file,
# one per line, '#' starting a comment.
function(qv_read_exports file out)
  file(STRINGS ${file} lines)
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line)
      list(APPEND names "${line}")
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()
