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

include(${CMAKE_CURRENT_LIST_DIR}/SourceScan.cmake)
kovra_scan_sources(found "${difference}" "")

if(found)
  message(FATAL_ERROR "Statements take one sum from another; sum the rows' differences instead:\n${found}")
endif()
message(STATUS "Every balance is one sum")
