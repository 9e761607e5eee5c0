# Fails when a statement of ROOT's sources takes one sum from another
# ("SUM(CREDIT) - SUM(DEBIT)"): on a company file the engine works that out
# in binary doubles, a few of their last bits off the decimal difference, and
# a balance of two large sides comes out a millionth away from nil or from
# the server's. A balance is one sum of the rows' differences instead
# ("SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0))"), which the engine adds
# exactly; a product of sums likewise sums the rows' products.
#   cmake -DROOT=<folder> -P BalancesAreOneSum.cmake
if(NOT ROOT)
  message(FATAL_ERROR "Give the folder to scan: -DROOT=<folder>")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

# A text literal holding a sum, then " - " and another sum (within COALESCE too).
set(difference "\"[^\"]*SUM\\([^\"]*\\) *- *(COALESCE\\()?SUM\\(")

file(GLOB_RECURSE files ${ROOT}/*.cpp ${ROOT}/*.h)
set(found "")
foreach(file IN LISTS files)
  file(READ ${file} content)
  string(REPLACE "\\" "/" content "${content}")
  string(REPLACE ";" "," content "${content}")
  string(REPLACE "[" "(" content "${content}")
  string(REPLACE "]" ")" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(STRIP "${line}" text)
    if(text MATCHES "^//")
      continue()
    endif()
    if(text MATCHES "${difference}")
      file(RELATIVE_PATH shown ${ROOT} ${file})
      string(APPEND found "  ${shown}:${number}: ${text}\n")
    endif()
  endforeach()
endforeach()

if(found)
  message(FATAL_ERROR "Statements take one sum from another; sum the rows' differences instead:\n${found}")
endif()
message(STATUS "Every balance is one sum")
