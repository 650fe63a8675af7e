# Console preparation and the failure report with captured output. The test
# binary also serves as the child process of the console scenarios (each
# needs a process of its own, as a process has one console); its string table
# is the child's configuration: System.err captured, INI overrides read from
# kestrel-console.ini in the working directory.
set(consoleRc ${CMAKE_CURRENT_BINARY_DIR}/console.rc)
kestrel_fixture_rc(${consoleRc} MAIN_CLASS "org.kestrel.console.Main"
  SETTINGS "ini-file=kestrel-console.ini" "stdout-mode=0" "stderr-mode=2")
add_executable(kestrel_console_tests
  ${CMAKE_CURRENT_LIST_DIR}/console_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_child.cpp
  ${CMAKE_CURRENT_LIST_DIR}/failure_report_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${consoleRc})
target_include_directories(kestrel_console_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kestrel_console_tests PRIVATE kestrel_console kestrel_probe gtest)
target_link_options(kestrel_console_tests PRIVATE -static)
add_dependencies(kestrel_console_tests kestrel_eventlog_rc)
set_property(SOURCE ${consoleRc} APPEND PROPERTY INCLUDE_DIRECTORIES
             ${KESTREL_RESOURCE_DIR} ${KESTREL_RESOURCE_GEN} ${CMAKE_SOURCE_DIR})
kestrel_wine_tests(kestrel_console_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
