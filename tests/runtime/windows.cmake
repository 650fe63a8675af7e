# The carried Java runtime under Wine: launchers wrapped with a generated
# runtime folder (the stand-in VM as its jvm.dll), started with a cache of
# their own per test (LOCALAPPDATA), and watched from outside.
include(${CMAKE_SOURCE_DIR}/tests/standin-jvm/standin_fixture.cmake)
include(${CMAKE_SOURCE_DIR}/tests/wrap/KestrelWrapFixture.cmake)
include(${CMAKE_SOURCE_DIR}/tests/standin-jvm/standin_jar.cmake)
set(runtimeTestDir ${CMAKE_CURRENT_LIST_DIR})
set(runtimeBinary ${CMAKE_BINARY_DIR}/tests/runtime)
set(runtimeFixtureDir ${runtimeBinary}/fixtures)
set(runtimeImage ${runtimeBinary}/image)
set(runtimeClassPrefix "org.kestrel.runtime.${CMAKE_SYSTEM_PROCESSOR}")

# Generated, never checked in: some hundreds of files, about 19 MB.
add_custom_command(OUTPUT ${runtimeImage}/release
  COMMAND bash ${runtimeTestDir}/make_runtime_image.sh ${runtimeImage} $<TARGET_FILE:kestrel_standin_jvm> 17.0.9
  DEPENDS kestrel_standin_jvm ${runtimeTestDir}/make_runtime_image.sh
  COMMENT "Writing the test runtime image"
  VERBATIM)
add_custom_target(kestrel_runtime_image DEPENDS ${runtimeImage}/release)

# kestrel_runtime_fixture(NAME CLASS [SETTINGS key=value ...] [SCRIPT line ...]
#                         [FLAGS --key=value ...] [DEPENDS file ...]):
# fixtures/NAME/NAME.exe, carrying the image and running the scripted main of
# CLASS. The stand-in settings name the stand-in VM in jvm-paths too, which
# only a launch that falls back to the search reaches. DEPENDS: files FLAGS
# name.
function(kestrel_runtime_fixture name class)
  cmake_parse_arguments(PARSE_ARGV 2 fixture "" "" "SETTINGS;SCRIPT;FLAGS;DEPENDS")
  kestrel_standin_settings(standin "${runtimeClassPrefix}.${class}" SCRIPT ${fixture_SCRIPT})
  set(rcFile ${runtimeBinary}/rc/${name}.rc)
  kestrel_fixture_rc(${rcFile} MAIN_CLASS "${runtimeClassPrefix}.${class}"
    SETTINGS ${standin} "allow-multiple-instances=1" ${fixture_SETTINGS})
  kestrel_add_launcher(runtime_${name}_bare ${rcFile})
  set_target_properties(runtime_${name}_bare PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${runtimeBinary}/bare)
  kestrel_wrap_fixture(runtime_${name} runtime_${name}_bare "" OUTPUT ${runtimeFixtureDir}/${name}/${name}.exe
                       FLAGS --main-class=${runtimeClassPrefix}.${class} --runtime=${runtimeImage}
                             --product-name=Carried${class} ${fixture_FLAGS}
                       DEPENDS ${runtimeImage}/release ${fixture_DEPENDS})
  add_dependencies(runtime_${name} kestrel_runtime_image kestrel_standin_jvm)
  set_property(GLOBAL APPEND PROPERTY KESTREL_RUNTIME_FIXTURES runtime_${name})
endfunction()

kestrel_runtime_fixture(app App SCRIPT "out ran")
kestrel_runtime_fixture(fallback Fallback SETTINGS "runtime-fallback=1" SCRIPT "out ran")
kestrel_runtime_fixture(waiting Waiting SCRIPT "sleep 60000")
# Single-instance, its mutex named after the main class alone.
kestrel_runtime_fixture(single Single SETTINGS "allow-multiple-instances=0" SCRIPT "out ran" FLAGS --application-id=)
# Single-instance with a hand-over method and a window that stays.
kestrel_runtime_fixture(single_hand_over SingleHandOver
  SETTINGS "allow-multiple-instances=0" "second-start-method=${runtimeClassPrefix}.SingleHandOver.open"
  SCRIPT "window Kestrel hand-over" "wait quit 60000" "method open" "end" FLAGS --application-id=)
# A modular application linked into its runtime: main-module alone. (The
# stand-in finds a main class only after the module's name.)
kestrel_runtime_fixture(linked_module LinkedModule SCRIPT "out ran"
  SETTINGS "jvm-options=-Dstandin.launcher.protocol=17"
  "main-module=kestrel.app/${runtimeClassPrefix}.LinkedModule")
# A main JAR whose manifest asks for VM options, as java -jar takes them.
set(manifestJar ${runtimeBinary}/manifest-main.jar)
file(WRITE ${runtimeBinary}/manifest-main.mf "Add-Opens: java.base/java.lang java.base/java.util\n"
     "Add-Exports: java.desktop/sun.awt\nEnable-Native-Access: ALL-UNNAMED\n")
add_custom_command(OUTPUT ${manifestJar}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${manifestJar}
  COMMAND ${KESTREL_JAR_TOOL} --create --no-compress --file ${manifestJar} --manifest ${runtimeBinary}/manifest-main.mf
          -C ${CMAKE_BINARY_DIR}/tests/standin-classes/${runtimeClassPrefix}.ManifestOptions .
  DEPENDS ${runtimeBinary}/manifest-main.mf
  VERBATIM)
kestrel_runtime_fixture(manifest_options ManifestOptions SCRIPT "out ran"
  FLAGS --jar=${manifestJar} --min-java-version=17 "--jvm-options=-Dfrom.description=1 -Xss2m"
  DEPENDS ${manifestJar})

kestrel_windows_path(runtimeFixtureDirWindows ${runtimeFixtureDir})
kestrel_windows_path(runtimeBinaryWindows ${runtimeBinary})
kestrel_windows_path(runtimeImageWindows ${runtimeImage})
add_executable(kestrel_runtime_tests ${runtimeTestDir}/carried_runtime_test.cpp ${runtimeTestDir}/progress_window_test.cpp
               ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_support.cpp)
target_link_libraries(kestrel_runtime_tests PRIVATE kestrel_runtime kestrel_probe gtest_main)
target_link_options(kestrel_runtime_tests PRIVATE -static)
target_compile_definitions(kestrel_runtime_tests PRIVATE
  KESTREL_E2E_FIXTURE_DIR="${runtimeFixtureDirWindows}"
  KESTREL_E2E_BINARY_DIR="${runtimeBinaryWindows}"
  KESTREL_E2E_CLASS_PREFIX="${runtimeClassPrefix}"
  KESTREL_E2E_RIG="${KESTREL_RIG}"
  KESTREL_E2E_RIG_DIR="${KESTREL_RIG_DIR}"
  KESTREL_RUNTIME_IMAGE="${runtimeImageWindows}")
get_property(runtimeFixtures GLOBAL PROPERTY KESTREL_RUNTIME_FIXTURES)
add_dependencies(kestrel_runtime_tests ${runtimeFixtures})
set_target_properties(kestrel_runtime_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${runtimeBinary})
# Each case has a cache of its own. The stuck unpacking waits a minute on a
# lock only it holds: it runs beside the others, and first (COST), even where
# CTest has no times of an earlier run. The progress window's cases
# read its pixels: they run alone.
set(stuckCase CarriedRuntime.AStuckUnpackingIsWaitedForVisiblyAndThenReported)
kestrel_wine_tests(kestrel_runtime_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                   TEST_FILTER -ProgressWindow.*:${stuckCase} TEST_LIST runtimeCases
                   WORKING_DIRECTORY ${runtimeBinary} PROPERTIES TIMEOUT 180 RESOURCE_LOCK kestrel_runtime_tests)
kestrel_wine_tests(kestrel_runtime_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                   TEST_FILTER ${stuckCase} TEST_LIST runtimeStuckCase
                   WORKING_DIRECTORY ${runtimeBinary} PROPERTIES TIMEOUT 180 COST 60)
kestrel_wine_tests(kestrel_runtime_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                   TEST_FILTER ProgressWindow.* TEST_LIST runtimeProgressCases
                   WORKING_DIRECTORY ${runtimeBinary} PROPERTIES TIMEOUT 180 RUN_SERIAL ON)
# The same fixtures started elevated: privileged starts, sharing the
# per-machine cache.
add_executable(kestrel_runtime_privileged_tests ${runtimeTestDir}/privileged_runtime_test.cpp
               ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_support.cpp)
target_link_libraries(kestrel_runtime_privileged_tests PRIVATE kestrel_probe gtest_main shell32)
target_link_options(kestrel_runtime_privileged_tests PRIVATE -static)
target_compile_definitions(kestrel_runtime_privileged_tests PRIVATE
  KESTREL_E2E_FIXTURE_DIR="${runtimeFixtureDirWindows}"
  KESTREL_E2E_BINARY_DIR="${runtimeBinaryWindows}"
  KESTREL_E2E_CLASS_PREFIX="${runtimeClassPrefix}"
  KESTREL_E2E_RIG="${KESTREL_RIG}"
  KESTREL_E2E_RIG_DIR="${KESTREL_RIG_DIR}"
  KESTREL_RUNTIME_IMAGE="${runtimeImageWindows}")
add_dependencies(kestrel_runtime_privileged_tests ${runtimeFixtures})
set_target_properties(kestrel_runtime_privileged_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${runtimeBinary})
kestrel_privileged_tests(kestrel_runtime_privileged_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         NO_PRETTY_VALUES WORKING_DIRECTORY ${runtimeBinary}
                         PROPERTIES TIMEOUT 180 RESOURCE_LOCK kestrel_machine_runtimes)
if(KESTREL_WINE_RUNS)
  add_test(NAME runtime.SignedExecutableVerifiesAndRuns
           COMMAND bash ${runtimeTestDir}/signed_test.sh ${KESTREL_RIG} ${KESTREL_RIG_DIR}
                   ${runtimeFixtureDir}/app/app.exe ${runtimeBinary}/signed)
endif()

# The benchmark prints figures; bench/runtime_bench.sh builds and runs it.
add_executable(kestrel_runtime_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/runtime_bench.cpp)
target_link_libraries(kestrel_runtime_bench PRIVATE kestrel_runtime)
target_link_options(kestrel_runtime_bench PRIVATE -static)
set_target_properties(kestrel_runtime_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${runtimeBinary})
