# The splash window as a user sees it: launchers on the stand-in VM, wrapped
# with a bitmap of one known colour, watched from outside under Xvfb.
include(${CMAKE_SOURCE_DIR}/tests/standin-jvm/standin_fixture.cmake)
include(${CMAKE_SOURCE_DIR}/tests/wrap/KestrelWrapFixture.cmake)
set(splashDir ${CMAKE_CURRENT_LIST_DIR})
set(splashBinary ${CMAKE_BINARY_DIR}/tests/splash)
set(splashFixtureDir ${splashBinary}/fixtures)
set(splashBitmap ${CMAKE_SOURCE_DIR}/tests/splash/splash-test.bmp)
# Both trees may share one rig: the classes, and so the single-instance
# mutexes, carry the architecture.
set(splashClassPrefix "org.kestrel.splash.${CMAKE_SYSTEM_PROCESSOR}")

# kestrel_splash_fixture(NAME CLASS [NO_BITMAP] [SETTINGS id=value ...]
#                        [SCRIPT line ...]): fixtures/NAME/NAME.exe running the
# scripted main of CLASS, wrapped with the test bitmap unless NO_BITMAP (then
# the executable carries no BITMAP 8000 at all).
function(kestrel_splash_fixture name class)
  cmake_parse_arguments(PARSE_ARGV 2 fixture "NO_BITMAP" "" "SETTINGS;SCRIPT")
  kestrel_standin_settings(standin "${splashClassPrefix}.${class}" SCRIPT ${fixture_SCRIPT})
  set(rcFile ${splashBinary}/rc/${name}.rc)
  kestrel_fixture_rc(${rcFile} MAIN_CLASS "${splashClassPrefix}.${class}" SETTINGS ${standin} ${fixture_SETTINGS})
  kestrel_add_launcher(splash_${name}_bare ${rcFile})
  add_dependencies(splash_${name}_bare kestrel_standin_jvm)
  set_target_properties(splash_${name}_bare PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${splashBinary}/bare)
  if(fixture_NO_BITMAP)
    set_property(SOURCE ${rcFile} APPEND PROPERTY COMPILE_DEFINITIONS KESTREL_NO_SPLASH_BITMAP)
    set_target_properties(splash_${name}_bare PROPERTIES OUTPUT_NAME ${name}
                          RUNTIME_OUTPUT_DIRECTORY ${splashFixtureDir}/${name})
    set(target splash_${name}_bare)
  else()
    kestrel_wrap_fixture(splash_${name} splash_${name}_bare "" OUTPUT ${splashFixtureDir}/${name}/${name}.exe
                         FLAGS --main-class=${splashClassPrefix}.${class} --splash=${splashBitmap}
                         DEPENDS ${splashBitmap})
    set(target splash_${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY KESTREL_SPLASH_FIXTURES ${target})
endfunction()

# The application's window comes a moment after the VM has started.
set(showsWindow "sleep 1500" "window Application" "sleep 8000")
kestrel_splash_fixture(timed Timed SETTINGS "splash-seconds=3" SCRIPT ${showsWindow})
kestrel_splash_fixture(poll Poll SETTINGS "splash-until-window=1" "splash-seconds=1" SCRIPT ${showsWindow})
kestrel_splash_fixture(poll_no_window PollNoWindow SETTINGS "splash-until-window=1" SCRIPT "sleep 8000")
kestrel_splash_fixture(poll_failure PollFailure SETTINGS "splash-until-window=1" "stderr-mode=2" SCRIPT
  "sleep 1000" "err about to fail" "throw java/lang/IllegalStateException broken")
kestrel_splash_fixture(no_bitmap NoBitmap NO_BITMAP SETTINGS "splash-seconds=2" SCRIPT "out ran")

kestrel_windows_path(splashFixtureDirWindows ${splashFixtureDir})
kestrel_windows_path(splashBinaryWindows ${splashBinary})
add_executable(kestrel_splash_tests ${splashDir}/splash_test.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_support.cpp)
target_link_libraries(kestrel_splash_tests PRIVATE kestrel_probe gtest_main)
target_link_options(kestrel_splash_tests PRIVATE -static)
target_compile_definitions(kestrel_splash_tests PRIVATE
  KESTREL_E2E_FIXTURE_DIR="${splashFixtureDirWindows}"
  KESTREL_E2E_BINARY_DIR="${splashBinaryWindows}"
  KESTREL_E2E_CLASS_PREFIX="${splashClassPrefix}"
  KESTREL_E2E_RIG="${KESTREL_RIG}"
  KESTREL_E2E_RIG_DIR="${KESTREL_RIG_DIR}"
  KESTREL_WRAP_TOOL="${KESTREL_WRAP_TOOL}"
  KESTREL_BARE_LAUNCHER="$<TARGET_FILE:kestrel>")
get_property(splashFixtures GLOBAL PROPERTY KESTREL_SPLASH_FIXTURES)
add_dependencies(kestrel_splash_tests ${splashFixtures} kestrel_standin_jvm kestrel)
set_target_properties(kestrel_splash_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${splashBinary})
# The cases check which window is in front: they run alone.
kestrel_wine_tests(kestrel_splash_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                   WORKING_DIRECTORY ${splashBinary} PROPERTIES TIMEOUT 120 RUN_SERIAL ON)

# Figures for bench/splash_bench.sh; not part of the default build: the same
# launcher, whose main writes a file and exits, with and without the splash.
foreach(mode off on)
  set(settings)
  if(mode STREQUAL "on")
    set(settings "splash-seconds=1")
  endif()
  kestrel_standin_settings(splashBench "${splashClassPrefix}.Bench" SCRIPT
                           "write-file Z:${splashBinary}/bench/main-ran" "exit 0")
  set(rcFile ${splashBinary}/rc/bench_${mode}.rc)
  kestrel_fixture_rc(${rcFile} MAIN_CLASS "${splashClassPrefix}.Bench" SETTINGS ${splashBench} "allow-multiple-instances=1" ${settings})
  kestrel_add_launcher(splash_bench_${mode}_bare ${rcFile})
  set_target_properties(splash_bench_${mode}_bare PROPERTIES EXCLUDE_FROM_ALL TRUE
                        RUNTIME_OUTPUT_DIRECTORY ${splashBinary}/bare)
  set(output ${splashBinary}/bench/bench_${mode}.exe)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${splashBinary}/bench
    COMMAND ${KESTREL_WRAP_TOOL} --input $<TARGET_FILE:splash_bench_${mode}_bare> --output ${output}
            --main-class=${splashClassPrefix}.Bench --splash=${splashBitmap}
    DEPENDS splash_bench_${mode}_bare ${splashBitmap} ${KESTREL_WRAP_TOOL}
    VERBATIM)
  add_custom_target(splash_bench_${mode} DEPENDS ${output})
endforeach()
add_executable(kestrel_splash_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/splash_bench.cpp)
target_link_options(kestrel_splash_bench PRIVATE -static)
target_compile_definitions(kestrel_splash_bench PRIVATE
  KESTREL_BENCH_SPLASH_OFF="Z:${splashBinary}/bench/bench_off.exe"
  KESTREL_BENCH_SPLASH_ON="Z:${splashBinary}/bench/bench_on.exe"
  KESTREL_BENCH_MAIN_RAN="Z:${splashBinary}/bench/main-ran")
add_dependencies(kestrel_splash_bench splash_bench_off splash_bench_on kestrel_standin_jvm)
set_target_properties(kestrel_splash_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${splashBinary})
