# Archive extraction and cleanup under Wine: a GoogleTest binary that extracts
# in its own process, a helper program that stands in for other processes, and
# launchers whose configuration puts the same small archive next to themselves
# or into their sub-directory.
set(archiveTestDir ${CMAKE_CURRENT_LIST_DIR})
set(archiveRcInclude "#include \"tests/archive/fixture_archive.rc\"")
set(archiveRcDependencies ${archiveTestDir}/fixture_archive.rc)

function(kestrel_archive_rc_sources rcFile)
  set_property(SOURCE ${rcFile} APPEND PROPERTY INCLUDE_DIRECTORIES
               ${KESTREL_RESOURCE_DIR} ${KESTREL_RESOURCE_GEN} ${CMAKE_SOURCE_DIR})
  set_property(SOURCE ${rcFile} APPEND PROPERTY OBJECT_DEPENDS ${archiveRcDependencies})
endfunction()

set(archiveUnitRc ${CMAKE_CURRENT_BINARY_DIR}/archive_unit.rc)
kestrel_fixture_rc(${archiveUnitRc} MAIN_CLASS "org.kestrel.archive.Unit" SETTINGS "allow-multiple-instances=1"
  EXTRA "${archiveRcInclude}")
add_executable(kestrel_archive_tests
  ${archiveTestDir}/extract_test.cpp ${archiveTestDir}/launcher_test.cpp ${archiveTestDir}/concurrency_test.cpp
  ${archiveTestDir}/archive_test_support.cpp ${archiveUnitRc})
target_include_directories(kestrel_archive_tests PRIVATE ${archiveTestDir})
target_link_libraries(kestrel_archive_tests PRIVATE kestrel_launcher kestrel_probe gtest_main)
target_link_options(kestrel_archive_tests PRIVATE -static)
add_dependencies(kestrel_archive_tests kestrel_eventlog_rc)
kestrel_archive_rc_sources(${archiveUnitRc})

# The helper carries the main class of the crowd launcher below, so that both
# extract into the same sub-directory.
set(archiveHelperRc ${CMAKE_CURRENT_BINARY_DIR}/archive_helper.rc)
kestrel_fixture_rc(${archiveHelperRc} MAIN_CLASS "org.kestrel.archive.App"
  SETTINGS "extract-location=1" "delete-extracted-files=1" "allow-multiple-instances=1" EXTRA "${archiveRcInclude}")
add_executable(kestrel_archive_helper ${archiveTestDir}/archive_helper.cpp ${archiveHelperRc})
target_link_libraries(kestrel_archive_helper PRIVATE kestrel_launcher)
target_link_options(kestrel_archive_helper PRIVATE -static)
add_dependencies(kestrel_archive_helper kestrel_eventlog_rc)
kestrel_archive_rc_sources(${archiveHelperRc})

include(${CMAKE_SOURCE_DIR}/tests/standin-jvm/standin_fixture.cmake)
foreach(fixture IN ITEMS "here;0" "sub;1")
  list(GET fixture 0 fixtureName)
  list(GET fixture 1 fixtureLocation)
  set(fixtureRc ${CMAKE_CURRENT_BINARY_DIR}/archive_launcher_${fixtureName}.rc)
  # Past start-up the launch runs the stand-in VM, whose main returns at once.
  # Its files stay for the tests to read: they start the cleanup role themselves.
  kestrel_standin_settings(standin "org.kestrel.archive.Launcher${fixtureName}")
  kestrel_fixture_rc(${fixtureRc} MAIN_CLASS "org.kestrel.archive.Launcher${fixtureName}"
    SETTINGS ${standin} "extract-location=${fixtureLocation}" "delete-extracted-files=0" "allow-multiple-instances=1"
             "class-path=KLV.jar;${standin_CLASSES}"
    EXTRA "${archiveRcInclude}")
  kestrel_add_launcher(kestrel_archive_launcher_${fixtureName} ${fixtureRc})
  add_dependencies(kestrel_archive_launcher_${fixtureName} kestrel_standin_jvm)
  set_property(SOURCE ${fixtureRc} APPEND PROPERTY OBJECT_DEPENDS ${archiveRcDependencies})
  add_dependencies(kestrel_archive_tests kestrel_archive_launcher_${fixtureName})
endforeach()
add_dependencies(kestrel_archive_tests kestrel_archive_helper)

# The crowd launcher finds its main class only in the JAR files it extracts:
# the tests put an archive of their own into each copy, and a copy runs only
# when its JAR was whole when the VM read it.
kestrel_standin_settings(crowdStandin "org.kestrel.archive.App")
set(crowdRc ${CMAKE_CURRENT_BINARY_DIR}/archive_launcher_crowd.rc)
kestrel_fixture_rc(${crowdRc} MAIN_CLASS "org.kestrel.archive.App"
  SETTINGS "jvm-paths=${crowdStandin_JVM}" "jre-search-order=0" "class-path=KLV.jar" "extract-location=1"
           "allow-multiple-instances=1" "delete-extracted-files=0"
  EXTRA "${archiveRcInclude}")
kestrel_add_launcher(kestrel_archive_launcher_crowd ${crowdRc})
add_dependencies(kestrel_archive_launcher_crowd kestrel_standin_jvm)
set_property(SOURCE ${crowdRc} APPEND PROPERTY OBJECT_DEPENDS ${archiveRcDependencies})
add_dependencies(kestrel_archive_tests kestrel_archive_launcher_crowd)

kestrel_wine_tests(kestrel_archive_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)

# Privileged starts: this program runs with the elevated token, so the
# launcher copies it starts extract into the per-machine folder, named by
# the main class and an application id that carries the architecture (both
# trees may share one rig). Its cases share that folder: one at a time.
set(privilegedRc ${CMAKE_CURRENT_BINARY_DIR}/archive_launcher_privileged.rc)
kestrel_fixture_rc(${privilegedRc} MAIN_CLASS "org.kestrel.archive.App"
  SETTINGS "jvm-paths=${crowdStandin_JVM}" "jre-search-order=0" "class-path=" "extract-location=1"
           "allow-multiple-instances=1" "delete-extracted-files=0" "application-id=privileged-${CMAKE_SYSTEM_PROCESSOR}"
  EXTRA "${archiveRcInclude}")
kestrel_add_launcher(kestrel_archive_launcher_privileged ${privilegedRc})
add_dependencies(kestrel_archive_launcher_privileged kestrel_standin_jvm)
set_property(SOURCE ${privilegedRc} APPEND PROPERTY OBJECT_DEPENDS ${archiveRcDependencies})
add_executable(kestrel_archive_privileged_tests ${archiveTestDir}/privileged_test.cpp
  ${archiveTestDir}/archive_test_support.cpp)
target_include_directories(kestrel_archive_privileged_tests PRIVATE ${archiveTestDir})
target_link_libraries(kestrel_archive_privileged_tests PRIVATE kestrel_launcher kestrel_probe gtest_main)
target_link_options(kestrel_archive_privileged_tests PRIVATE -static)
add_dependencies(kestrel_archive_privileged_tests kestrel_archive_launcher_privileged kestrel_archive_helper)
kestrel_privileged_tests(kestrel_archive_privileged_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
  PROPERTIES RESOURCE_LOCK kestrel_archive_machine_folder)

# The benchmark prints figures; bench/archive_bench.sh builds and runs it.
add_executable(kestrel_archive_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/archive_bench.cpp)
target_link_libraries(kestrel_archive_bench PRIVATE kestrel_archive)
target_link_options(kestrel_archive_bench PRIVATE -static)
