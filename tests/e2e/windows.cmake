# End-to-end tests: the real launcher executables, started under Wine and
# watched from outside as a user would see them.
include(${CMAKE_SOURCE_DIR}/tests/standin-jvm/standin_fixture.cmake)
set(e2eDir ${CMAKE_CURRENT_LIST_DIR})
set(e2eBinary ${CMAKE_BINARY_DIR}/tests/e2e)
set(e2eFixtureDir ${e2eBinary}/fixtures)
# Main classes carry the architecture, so that both trees may share one rig:
# the single-instance mutex is named after the main class.
set(e2eClassPrefix "org.kestrel.e2e.${CMAKE_SYSTEM_PROCESSOR}")

# kestrel_e2e_fixture(NAME CLASS [SETTINGS id=value ...]): a launcher whose
# string table holds the defaults, main class ${e2eClassPrefix}.CLASS and the
# settings; built as fixtures/NAME/NAME.exe, each in its own directory.
# A launch that gets past start-up runs the stand-in VM, whose main of CLASS
# returns at once; SETTINGS may replace that.
function(kestrel_e2e_fixture name class)
  cmake_parse_arguments(PARSE_ARGV 2 fixture "" "" "SETTINGS")
  set(rcFile ${e2eBinary}/rc/${name}.rc)
  kestrel_standin_settings(standin "${e2eClassPrefix}.${class}")
  kestrel_fixture_rc(${rcFile} MAIN_CLASS "${e2eClassPrefix}.${class}" SETTINGS ${standin} ${fixture_SETTINGS})
  kestrel_add_launcher(e2e_${name} ${rcFile})
  add_dependencies(e2e_${name} kestrel_standin_jvm)
  set_target_properties(e2e_${name} PROPERTIES OUTPUT_NAME ${name}
                      RUNTIME_OUTPUT_DIRECTORY ${e2eFixtureDir}/${name})
  list(APPEND KESTREL_E2E_FIXTURES e2e_${name})
  set(KESTREL_E2E_FIXTURES ${KESTREL_E2E_FIXTURES} PARENT_SCOPE)
endfunction()

string(REPEAT "0123456789" 1000 tenThousand)
# 10,000 hex digits: far more than the 255 characters the main class can hold.
string(REPEAT "4" 10000 hugeMainClassHex)

# The fixtures. NAME, main class, settings by configuration id.
kestrel_e2e_fixture(plain Plain)
kestrel_e2e_fixture(multi Multi SETTINGS "1392=1")
kestrel_e2e_fixture(service_only ServiceOnly SETTINGS "1280=KestrelE2E" "1552=1")
kestrel_e2e_fixture(service_only_unnamed ServiceOnlyUnnamed SETTINGS "1552=1")
kestrel_e2e_fixture(ini Ini SETTINGS "1232=kestrel-e2e.ini")
kestrel_e2e_fixture(ini_long IniLong SETTINGS "1232=kestrel-e2e.ini")
kestrel_e2e_fixture(priority_high PriorityHigh SETTINGS "1520=1")
kestrel_e2e_fixture(priority_below PriorityBelow SETTINGS "1520=4")
kestrel_e2e_fixture(priority_6 Priority6 SETTINGS "1520=6")
kestrel_e2e_fixture(priority_minus_1 PriorityMinus1 SETTINGS "1520=-1")
kestrel_e2e_fixture(huge Huge SETTINGS "1200=${hugeMainClassHex}" "1040=${tenThousand}" "1056=${tenThousand}"
                    "1072=${tenThousand}" "1216=${tenThousand}" "1280=${tenThousand}" "1440=${tenThousand}"
                    "1568=${tenThousand}" "1232=${tenThousand}")

# Forward slashes become a Windows path on Wine's Z: drive.
function(kestrel_windows_path output path)
  string(REPLACE "/" "\\\\" path "${path}")
  set(${output} "Z:${path}" PARENT_SCOPE)
endfunction()
kestrel_windows_path(fixtureDirWindows ${e2eFixtureDir})
kestrel_windows_path(e2eBinaryWindows ${e2eBinary})

# A helper program that reports in-process: service mode, dialog 101.
set(reporterRc ${e2eBinary}/rc/reporter.rc)
kestrel_fixture_rc(${reporterRc} MAIN_CLASS "${e2eClassPrefix}.Reporter")
add_executable(kestrel_e2e_reporter ${e2eDir}/reporter_main.cpp ${reporterRc})
target_link_libraries(kestrel_e2e_reporter PRIVATE kestrel_ui kestrel_probe)
target_link_options(kestrel_e2e_reporter PRIVATE -static)
add_dependencies(kestrel_e2e_reporter kestrel_eventlog_rc)
set_property(SOURCE ${reporterRc} APPEND PROPERTY INCLUDE_DIRECTORIES
             ${KESTREL_RESOURCE_DIR} ${KESTREL_RESOURCE_GEN} ${CMAKE_SOURCE_DIR})
set_target_properties(kestrel_e2e_reporter PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${e2eBinary})

# The driver: GoogleTest cases that start the executables above.
file(GLOB e2eTests CONFIGURE_DEPENDS ${e2eDir}/*_test.cpp)
add_executable(kestrel_e2e_tests ${e2eTests} ${e2eDir}/e2e_support.cpp)
target_link_libraries(kestrel_e2e_tests PRIVATE kestrel_config kestrel_probe gtest_main)
target_link_options(kestrel_e2e_tests PRIVATE -static)
target_compile_definitions(kestrel_e2e_tests PRIVATE
  KESTREL_E2E_FIXTURE_DIR="${fixtureDirWindows}"
  KESTREL_E2E_BINARY_DIR="${e2eBinaryWindows}"
  KESTREL_E2E_CLASS_PREFIX="${e2eClassPrefix}"
  KESTREL_E2E_RIG="${KESTREL_RIG}"
  KESTREL_E2E_RIG_DIR="${KESTREL_RIG_DIR}")
add_dependencies(kestrel_e2e_tests ${KESTREL_E2E_FIXTURES} kestrel_e2e_reporter kestrel)
set_target_properties(kestrel_e2e_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${e2eBinary})
kestrel_wine_tests(kestrel_e2e_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                   WORKING_DIRECTORY ${e2eBinary} PROPERTIES TIMEOUT 120 RESOURCE_LOCK kestrel_screen)

# Steps that need a Linux tool.
add_test(NAME e2e.ImportsOnlySystemDlls
         COMMAND bash ${e2eDir}/system_dlls.sh ${KESTREL_OBJDUMP} $<TARGET_FILE:kestrel>)
if(KESTREL_WINE_RUNS)
  add_test(NAME e2e.DetailsDialogScreenshot
           COMMAND bash ${e2eDir}/dialog_screenshot.sh ${KESTREL_RIG} ${KESTREL_RIG_DIR}
                   $<TARGET_FILE:kestrel_e2e_reporter> ${e2eBinary}/screenshot)
  # Windows of tests that run side by side would cover each other on the one
  # screen: the tests that show windows take turns.
  set_tests_properties(e2e.DetailsDialogScreenshot PROPERTIES TIMEOUT 120 RESOURCE_LOCK kestrel_screen)
else()
  kestrel_wine_not_run(e2e.DetailsDialogScreenshot)
endif()
