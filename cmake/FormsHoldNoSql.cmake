# Fails when a file under a forms/ folder of ROOT holds an SQL statement: a
# window asks its folder's rules, which hold every statement.
#   cmake -DROOT=<folder> -P FormsHoldNoSql.cmake
# A statement is a text literal that begins one (SELECT, INSERT INTO, DELETE
# FROM, UPDATE <table>, CREATE/DROP/ALTER TABLE) or names a table the way
# the database layer spells it ({CUPARA}).
if(NOT ROOT)
  message(FATAL_ERROR "Give the folder to scan: -DROOT=<folder>")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(statement "\"[^\"]*(SELECT [A-Z0-9*(]|INSERT INTO |DELETE FROM |UPDATE [{A-Z_]+}? |CREATE TABLE |DROP TABLE |ALTER TABLE |\\{[A-Z][A-Z0-9_]*\\})")

include(${CMAKE_CURRENT_LIST_DIR}/SourceScan.cmake)
kovra_scan_sources(found "${statement}" "/forms/")

if(found)
  message(FATAL_ERROR "Forms hold SQL statements; move them to the folder's rules:\n${found}")
endif()
message(STATUS "No form holds an SQL statement")
