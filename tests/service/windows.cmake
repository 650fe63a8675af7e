# The service under Wine's service manager: fixture launchers are installed as
# a user does (app.exe -install), read back from the service manager and the
# registry, started and stopped with the stand-in VM, and removed again.
include(${CMAKE_SOURCE_DIR}/tests/standin-jvm/standin_fixture.cmake)
set(serviceDir ${CMAKE_CURRENT_LIST_DIR})
set(serviceBinary ${CMAKE_BINARY_DIR}/tests/service)
set(serviceFixtureDir ${serviceBinary}/fixtures)
set(serviceLogDir ${serviceBinary}/logs)
file(MAKE_DIRECTORY ${serviceLogDir})
# Both trees may share one rig: service names and classes carry the architecture.
set(serviceArch ${CMAKE_SYSTEM_PROCESSOR})
set(serviceClassPrefix "org.kestrel.service.${serviceArch}")

# kestrel_service_fixture(NAME CLASS [SETTINGS key=value ...] [SCRIPT line ...]
#                         [ARCHIVE]): fixtures/NAME/NAME.exe, service
# Kestrel<CLASS>-<arch> unless SETTINGS name another, running the scripted
# CLASS on the stand-in VM with both streams in logs/NAME.log (a service has
# no other output); with ARCHIVE it carries the archive fixture's JARs.
function(kestrel_service_fixture name class)
  cmake_parse_arguments(PARSE_ARGV 2 fixture "ARCHIVE" "" "SETTINGS;SCRIPT")
  kestrel_standin_settings(standin "${serviceClassPrefix}.${class}" SCRIPT ${fixture_SCRIPT})
  set(archive "")
  if(fixture_ARCHIVE)
    set(archive "#include \"tests/archive/fixture_archive.rc\"")
  endif()
  set(rcFile ${serviceBinary}/rc/${name}.rc)
  kestrel_fixture_rc(${rcFile} MAIN_CLASS "${serviceClassPrefix}.${class}"
                   SETTINGS ${standin} "service-name=Kestrel${class}-${serviceArch}" "stdout-mode=1" "stderr-mode=1"
                            "stdout-file=Z:${serviceLogDir}/${name}.log" "stderr-file=Z:${serviceLogDir}/${name}.log"
                            ${fixture_SETTINGS}
                   EXTRA "${archive}")
  kestrel_add_launcher(service_${name} ${rcFile})
  if(fixture_ARCHIVE)
    set_property(SOURCE ${rcFile} APPEND PROPERTY OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/tests/archive/fixture_archive.rc)
  endif()
  add_dependencies(service_${name} kestrel_standin_jvm)
  set_target_properties(service_${name} PROPERTIES OUTPUT_NAME ${name}
                      RUNTIME_OUTPUT_DIRECTORY ${serviceFixtureDir}/${name})
  list(APPEND KESTREL_SERVICE_FIXTURES service_${name})
  set(KESTREL_SERVICE_FIXTURES ${KESTREL_SERVICE_FIXTURES} PARENT_SCOPE)
endfunction()

# Installation.
kestrel_service_fixture(installs Installs SETTINGS "service-description=A test service, 100% quiet" "service-interactive=1"
                        "service-dependencies=KestrelDepA;KestrelDepB" "service-manual-start=0")
kestrel_service_fixture(plain_entry PlainEntry SETTINGS "service-manual-start=1")
kestrel_service_fixture(from_command_line FromCommandLine SETTINGS "service-name-from-command-line=1" "service-manual-start=0"
                        "service-description=Configured description")
kestrel_service_fixture(unnamed Unnamed SETTINGS "service-name=" SCRIPT args)
# The optional recovery settings.
kestrel_service_fixture(restarts Restarts SETTINGS "service-manual-start=1" "service-restart-on-failure=1"
                        "service-restart-delay=5" "service-failure-reset=3600")
kestrel_service_fixture(delayed Delayed SETTINGS "service-manual-start=0" "service-delayed-auto-start=1"
                        "service-description=Starts late")

# Running. Main prints what it received and waits to be stopped.
set(reportScript args thread-name "properties kestrel.service")
kestrel_service_fixture(exits_on_stop ExitsOnStop SETTINGS "service-manual-start=1" "stop-service-by-system-exit=1" "service-start-arguments=alpha \\\"b c\\\""
                        SCRIPT ${reportScript} "wait never 120000")
kestrel_service_fixture(stop_arguments StopArguments SETTINGS "service-manual-start=1" "stop-service-by-system-exit=0" "service-start-arguments=run" "service-stop-arguments=stop now"
                        SCRIPT "if-arg 0 stop" "  out stop call" "  args" "  thread-name" "  signal stop"
                               "  return" "end" ${reportScript} "wait stop 120000" "out main ends")
kestrel_service_fixture(ignores_stop IgnoresStop SETTINGS "service-manual-start=1" "stop-service-by-system-exit=0" "service-stop-arguments=stop"
                        SCRIPT args "wait never 120000")
kestrel_service_fixture(no_vm NoVm SETTINGS "service-manual-start=1" "jvm-paths=Z:/nonexistent/kestrel/jvm.dll")
kestrel_service_fixture(exits_itself ExitsItself SETTINGS "service-manual-start=1" SCRIPT "out running" "sleep 1500" "exit 5")
kestrel_service_fixture(throws Throws SETTINGS "service-manual-start=1" SCRIPT "sleep 1500" "throw java/lang/IllegalStateException broken")
kestrel_service_fixture(returns Returns SETTINGS "service-manual-start=1" SCRIPT "sleep 1500" "out returning")
kestrel_service_fixture(returns_archived ReturnsArchived ARCHIVE SETTINGS "service-manual-start=1" "extract-location=1"
                        "delete-extracted-files=1" SCRIPT "sleep 1500" "out returning")
# A VM that takes four seconds to come up, and a main that would run until stopped.
foreach(way exit arguments)
  if(way STREQUAL "exit")
    set(stopSettings "stop-service-by-system-exit=1")
  else()
    set(stopSettings "stop-service-by-system-exit=0" "service-stop-arguments=stop")
  endif()
  kestrel_service_fixture(slow_vm_${way} SlowVm${way} SETTINGS "service-manual-start=1" ${stopSettings}
                          "jvm-options=-Dstandin.creation.ms=4000"
                          SCRIPT "if-arg 0 stop" "  signal stop" "  return" "end" "out main ran" "wait stop 120000")
endforeach()

# The driver.
string(REPLACE "/" "\\\\" serviceFixtureDirWindows "Z:${serviceFixtureDir}")
string(REPLACE "/" "\\\\" serviceBinaryWindows "Z:${serviceBinary}")
string(REPLACE "/" "\\\\" serviceLogDirWindows "Z:${serviceLogDir}")
string(REPLACE "/" "\\\\" rigDirWindows "Z:${KESTREL_RIG_DIR}")
file(GLOB serviceTests CONFIGURE_DEPENDS ${serviceDir}/*_test.cpp)
add_executable(kestrel_service_tests ${serviceTests} ${serviceDir}/service_support.cpp
               ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_support.cpp)
target_link_libraries(kestrel_service_tests PRIVATE kestrel_probe gtest_main advapi32)
target_link_options(kestrel_service_tests PRIVATE -static)
target_compile_definitions(kestrel_service_tests PRIVATE
  KESTREL_E2E_FIXTURE_DIR="${serviceFixtureDirWindows}"
  KESTREL_E2E_BINARY_DIR="${serviceBinaryWindows}"
  KESTREL_E2E_CLASS_PREFIX="${serviceClassPrefix}"
  KESTREL_E2E_RIG="${KESTREL_RIG}"
  KESTREL_E2E_RIG_DIR="${KESTREL_RIG_DIR}"
  KESTREL_SERVICE_ARCH="${serviceArch}"
  KESTREL_SERVICE_LOG_DIR="${serviceLogDirWindows}"
  KESTREL_SERVICE_RIG_LOG="${rigDirWindows}\\\\wineboot.log")
add_dependencies(kestrel_service_tests ${KESTREL_SERVICE_FIXTURES})
set_target_properties(kestrel_service_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${serviceBinary})
# One service manager for all: the cases run one at a time.
kestrel_wine_tests(kestrel_service_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                   WORKING_DIRECTORY ${serviceBinary}
                   PROPERTIES TIMEOUT 150 RESOURCE_LOCK kestrel_service_manager)

# A service of the runtime alone whose event source cannot be registered.
add_executable(kestrel_no_event_source_service ${serviceDir}/no_event_source_service.cpp)
target_link_libraries(kestrel_no_event_source_service PRIVATE kestrel_service)
target_link_options(kestrel_no_event_source_service PRIVATE -static)
set_target_properties(kestrel_no_event_source_service PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${serviceBinary})
add_dependencies(kestrel_service_tests kestrel_no_event_source_service)

# Figures for bench/service_bench.sh; not part of the default build: a
# Kestrel service and the driver, which is also the bare service it is
# measured against. Both run the same scripted main on the stand-in VM.
set(serviceBenchMarker "Z:${serviceBinary}/bench/main-running")
kestrel_standin_settings(serviceBench "${serviceClassPrefix}.Bench"
                         SCRIPT "write-file ${serviceBenchMarker} running" "wait never 120000")
set(serviceBenchRc ${serviceBinary}/rc/bench.rc)
kestrel_fixture_rc(${serviceBenchRc} MAIN_CLASS "${serviceClassPrefix}.Bench"
                   SETTINGS ${serviceBench} "service-name=KestrelBench-${serviceArch}" "service-manual-start=1"
                            "stop-service-by-system-exit=1")
kestrel_add_launcher(service_bench ${serviceBenchRc})
add_dependencies(service_bench kestrel_standin_jvm)
set_target_properties(service_bench PROPERTIES EXCLUDE_FROM_ALL TRUE OUTPUT_NAME bench
                    RUNTIME_OUTPUT_DIRECTORY ${serviceBinary}/bench)
add_executable(kestrel_service_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/service_bench.cpp)
target_link_libraries(kestrel_service_bench PRIVATE kestrel_jni advapi32)
target_link_options(kestrel_service_bench PRIVATE -static)
target_compile_definitions(kestrel_service_bench PRIVATE
  KESTREL_BENCH_LAUNCHER="Z:${serviceBinary}/bench/bench.exe"
  KESTREL_BENCH_JVM="${serviceBench_JVM}"
  KESTREL_BENCH_CLASSES="${serviceBench_CLASSES}"
  KESTREL_BENCH_CLASS="${serviceClassPrefix}.Bench"
  KESTREL_BENCH_MARKER="${serviceBenchMarker}"
  KESTREL_BENCH_ARCH="${serviceArch}")
add_dependencies(kestrel_service_bench service_bench kestrel_standin_jvm)
set_target_properties(kestrel_service_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${serviceBinary})
add_executable(kestrel_service_bench_gui WIN32 EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/service_bench.cpp)
target_compile_definitions(kestrel_service_bench_gui PRIVATE KESTREL_BENCH_GUI
  KESTREL_BENCH_JVM="${serviceBench_JVM}"
  KESTREL_BENCH_CLASSES="${serviceBench_CLASSES}"
  KESTREL_BENCH_CLASS="${serviceClassPrefix}.Bench"
  KESTREL_BENCH_ARCH="${serviceArch}")
target_link_libraries(kestrel_service_bench_gui PRIVATE kestrel_jni user32 gdi32 advapi32)
target_link_options(kestrel_service_bench_gui PRIVATE -static -mwindows)
set_target_properties(kestrel_service_bench_gui PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${serviceBinary})
add_dependencies(kestrel_service_bench kestrel_service_bench_gui)
