# Helpers that declare the project's targets from its folder layout.
#
#   kovra_library(<name> [WIDGETS] [DEPS targets...])
#     A static library from the *.cpp of the calling folder. Without WIDGETS it may
#     not link QtWidgets: that keeps rules free of windows.
#   kovra_module(<folder> [DEPS ...] [UI_DEPS ...])
#     A business folder: <folder> from its *.cpp, and <folder>_ui from forms/*.cpp.
#   kovra_test(<name> [LIBS ...] [TIMEOUT seconds] [FUNCTION_TIMEOUT seconds])
#     One test program from the *.cpp of the calling tests folder, run by CTest.
#     The two bounds stop a hung test: the program's (CTest's TIMEOUT, 1800 s
#     unless given) and each of its functions' (Qt Test's QTEST_FUNCTION_TIMEOUT,
#     300 s unless given). They are no measure of speed: a folder whose slowest
#     function takes a minute or more on a machine loaded three times over (a
#     load of 45 on 15 cores: four times that under the load of other builds,
#     which take memory and disk as well), or whose program comes within half
#     its bound there, gives itself more. The sanitized build, several times
#     slower, gets three times the program's bound and six times the
#     function's, never past the program's.

add_library(kovra_program_libs INTERFACE)

# Rules never reach a window. The top level defines every Qt module's macro for
# all targets; a rule target takes the window modules' back, and finds their
# headers' common include stopped with an error (cmake/rules-guard), so that a
# rule including a widget, printer or viewer header does not build. Rule
# targets link QtCore, QtSql and, where they draw, QtGui.
set(KOVRA_RULES_UNDEFINE -UQT_WIDGETS_LIB -UQT_PRINTSUPPORT_LIB -UQT_PDF_LIB -UQT_PDFWIDGETS_LIB -UQT_TESTLIB_LIB)
function(kovra_rules_only target)
  target_compile_options(${target} PRIVATE ${KOVRA_RULES_UNDEFINE})
  target_include_directories(${target} BEFORE PRIVATE ${CMAKE_SOURCE_DIR}/cmake/rules-guard)
endfunction()

set(KOVRA_PCH_RULES
  <QString> <QStringList> <QVariant> <QList> <QHash> <QMap> <QDate> <QDateTime>
  <QSqlQuery> <QSqlDatabase> <QSqlError> <QSqlRecord> <memory> <optional> <vector> <functional>)
set(KOVRA_PCH_WIDGETS ${KOVRA_PCH_RULES} <QWidget> <QLineEdit> <QComboBox> <QPushButton> <QLabel>
  <QDialog> <QMainWindow> <QMessageBox> <QTableView> <QHeaderView> <QLayout> <QBoxLayout>)

# Precompiled headers are generated once per kind of target and reused: a
# header per target would cost more than it saves on a small machine.
file(WRITE ${CMAKE_BINARY_DIR}/pch_stub.cpp "// precompiled header carrier\n")
add_library(kovra_pch_rules STATIC ${CMAKE_BINARY_DIR}/pch_stub.cpp)
target_link_libraries(kovra_pch_rules PUBLIC Qt6::Core Qt6::Sql)
target_precompile_headers(kovra_pch_rules PRIVATE ${KOVRA_PCH_RULES})
kovra_rules_only(kovra_pch_rules)
add_library(kovra_pch_widgets STATIC ${CMAKE_BINARY_DIR}/pch_stub.cpp)
target_link_libraries(kovra_pch_widgets PUBLIC Qt6::Core Qt6::Sql Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
target_precompile_headers(kovra_pch_widgets PRIVATE ${KOVRA_PCH_WIDGETS})

function(_kovra_pch target widgets)
  if(widgets)
    target_precompile_headers(${target} REUSE_FROM kovra_pch_widgets)
  else()
    target_precompile_headers(${target} REUSE_FROM kovra_pch_rules)
  endif()
endfunction()

function(kovra_library name)
  cmake_parse_arguments(ARG "WIDGETS" "DIR" "DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Sql ${ARG_DEPS})
  if(ARG_WIDGETS)
    target_link_libraries(${name} PUBLIC Qt6::Widgets Qt6::Gui Qt6::PrintSupport)
  else()
    kovra_rules_only(${name})
  endif()
  _kovra_pch(${name} ${ARG_WIDGETS})
  target_link_libraries(kovra_program_libs INTERFACE ${name})
  # Forms register themselves from static initialisers: the program links
  # every *_ui library whole (see the kovra target).
  if(name MATCHES "_ui$")
    set_property(GLOBAL APPEND PROPERTY KOVRA_FORM_LIBRARIES ${name})
  endif()
endfunction()

function(kovra_module folder)
  cmake_parse_arguments(ARG "" "" "DEPS;UI_DEPS" ${ARGN})
  kovra_library(${folder} DEPS common ${ARG_DEPS})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/forms)
    kovra_library(${folder}_ui WIDGETS DIR ${CMAKE_CURRENT_SOURCE_DIR}/forms
                  DEPS ${folder} ui ${ARG_UI_DEPS})
  endif()
endfunction()

function(kovra_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;FUNCTION_TIMEOUT" "LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 1800)
  endif()
  if(NOT ARG_FUNCTION_TIMEOUT)
    set(ARG_FUNCTION_TIMEOUT 300)
  endif()
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=address")
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
    math(EXPR ARG_FUNCTION_TIMEOUT "${ARG_FUNCTION_TIMEOUT} * 6")
  endif()
  if(ARG_FUNCTION_TIMEOUT GREATER ARG_TIMEOUT)
    set(ARG_FUNCTION_TIMEOUT ${ARG_TIMEOUT})
  endif()
  math(EXPR function_ms "${ARG_FUNCTION_TIMEOUT} * 1000")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE kovra_testsupport ${ARG_LIBS})
  target_precompile_headers(test_${name} REUSE_FROM kovra_pch_widgets)
  add_test(NAME ${name} COMMAND test_${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C;QTEST_DISABLE_STACK_DUMP=1;KOVRA_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures;QTEST_FUNCTION_TIMEOUT=${function_ms}"
    TIMEOUT ${ARG_TIMEOUT})
endfunction()
