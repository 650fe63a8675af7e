# End-to-end tests: the real launcher executables, started under Wine and
# watched from outside as a user would see them.
include(${CMAKE_SOURCE_DIR}/tests/standin-jvm/standin_fixture.cmake)
set(e2eDir ${CMAKE_CURRENT_LIST_DIR})
set(e2eBinary ${CMAKE_BINARY_DIR}/tests/e2e)
set(e2eFixtureDir ${e2eBinary}/fixtures)
# Main classes carry the architecture, so that both trees may share one rig:
# the single-instance mutex is named after the main class.
set(e2eClassPrefix "org.kestrel.e2e.${CMAKE_SYSTEM_PROCESSOR}")

string(REPEAT "0123456789" 1000 tenThousand)
# 10,000 hex digits: far more than the 255 characters the main class can hold.
string(REPEAT "4" 10000 hugeMainClassHex)

# The fixtures: fixtures/NAME/NAME.exe, each in its own directory. A launch
# that gets past start-up runs the stand-in VM, whose main of CLASS returns at
# once; SETTINGS may replace that.
kestrel_fixture_launcher(e2e plain Plain)
kestrel_fixture_launcher(e2e multi Multi SETTINGS "allow-multiple-instances=1")
# main runs on for a few seconds: an instance that a second start meets.
kestrel_fixture_launcher(e2e lingering Lingering SCRIPT "sleep 4000")
kestrel_fixture_launcher(e2e service_only ServiceOnly SETTINGS "service-name=KestrelE2E" "service-only=1")
kestrel_fixture_launcher(e2e service_only_unnamed ServiceOnlyUnnamed SETTINGS "service-only=1")
kestrel_fixture_launcher(e2e ini Ini SETTINGS "ini-file=kestrel-e2e.ini")
kestrel_fixture_launcher(e2e ini_long IniLong SETTINGS "ini-file=kestrel-e2e.ini")
kestrel_fixture_launcher(e2e priority_high PriorityHigh SETTINGS "priority=1")
kestrel_fixture_launcher(e2e priority_below PriorityBelow SETTINGS "priority=4")
kestrel_fixture_launcher(e2e priority_6 Priority6 SETTINGS "priority=6")
kestrel_fixture_launcher(e2e priority_minus_1 PriorityMinus1 SETTINGS "priority=-1")
kestrel_fixture_launcher(e2e huge Huge SCRAMBLED_MAIN_CLASS "${hugeMainClassHex}"
  SETTINGS "jvm-paths=${tenThousand}" "jvm-options=${tenThousand}" "class-path=${tenThousand}"
           "app-arguments=${tenThousand}" "service-name=${tenThousand}" "stdout-file=${tenThousand}"
           "static-arguments=${tenThousand}" "ini-file=${tenThousand}")
# Instances that later starts hand their arguments to: a window that stays
# until a hand-over says "quit", and a method that answers, is missing, throws
# or takes longer than a later start waits.
set(handOverMain "window Kestrel hand-over" "wait quit 60000")
set(handOverClass "${e2eClassPrefix}.HandOver")
kestrel_fixture_launcher(e2e hand_over HandOver
  SCRIPT ${handOverMain} "method open" "  if-arg 1 quit" "    signal quit" "  end" "end"
  SETTINGS "second-start-method=${handOverClass}.open")
kestrel_fixture_launcher(e2e hand_over_missing HandOverMissing SCRIPT ${handOverMain}
  SETTINGS "second-start-method=${handOverClass}Missing.open")
kestrel_fixture_launcher(e2e hand_over_throwing HandOverThrowing
  SCRIPT ${handOverMain} "method open" "  throw java/lang/IllegalStateException no document" "end"
  SETTINGS "second-start-method=${handOverClass}Throwing.open")
kestrel_fixture_launcher(e2e hand_over_stalling HandOverStalling
  SCRIPT ${handOverMain} "method open" "  sleep 30000" "end"
  SETTINGS "second-start-method=${handOverClass}Stalling.open")
# A method that takes its time with each document, as an application that
# opens a large file does.
kestrel_fixture_launcher(e2e hand_over_slow HandOverSlow
  SCRIPT ${handOverMain} "method open" "  sleep 3000" "end"
  SETTINGS "second-start-method=${handOverClass}Slow.open")
get_property(e2eFixtures GLOBAL PROPERTY KESTREL_FIXTURES_e2e)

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
target_link_libraries(kestrel_e2e_reporter PRIVATE kestrel_advice kestrel_ui kestrel_probe)
target_link_options(kestrel_e2e_reporter PRIVATE -static)
add_dependencies(kestrel_e2e_reporter kestrel_eventlog_rc)
set_property(SOURCE ${reporterRc} APPEND PROPERTY INCLUDE_DIRECTORIES
             ${KESTREL_RESOURCE_DIR} ${KESTREL_RESOURCE_GEN} ${CMAKE_SOURCE_DIR})
set_target_properties(kestrel_e2e_reporter PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${e2eBinary})

# Applications wrapped with unicode = true, whose names and texts hold é,
# 日本 and U+1F600: the carried JAR's name, the class path, the static
# arguments, the log file and a message. The JAR is packed under a plain name
# and copied, since the jar tool may not write such a name in the build's locale.
include(${CMAKE_SOURCE_DIR}/tests/standin-jvm/standin_jar.cmake)
include(${CMAKE_SOURCE_DIR}/tests/wrap/KestrelWrapFixture.cmake)
set(unicodeDir ${e2eBinary}/unicode)
set(unicodeText "é日本😀")
set(unicodeClass "${e2eClassPrefix}.Unicode")
string(REPLACE "." "/" unicodeClassPath "${unicodeClass}")
file(WRITE ${unicodeDir}/classes/${unicodeClassPath}.class
     "standin-class ${unicodeClassPath}\nargs\nproperty user.dir\nproperty unicode.ini\n"
     "if-arg 0 \\u00e9 \\u65e5\\u672c\n  out static-argument-exact\nend\n"
     "if-arg 1 \\ud83d\\ude00\n  out static-emoji-exact\nend\n"
     "if-arg 2 \\u65e5\\u672c\n  out argument-exact\nend\n"
     "if-arg 3 \\u00e9 \\ud83d\\ude00\n  out quoted-argument-exact\nend\n")
kestrel_standin_jar(${unicodeDir}/unicode-app.jar ${unicodeDir}/classes)
set(unicodeJar "${unicodeDir}/Ünï-日本-😀.jar")
add_custom_command(OUTPUT ${unicodeJar}
  COMMAND ${CMAKE_COMMAND} -E copy ${unicodeDir}/unicode-app.jar ${unicodeJar}
  DEPENDS ${unicodeDir}/unicode-app.jar
  VERBATIM)
# One target makes both JARs, so that the wrapping targets, which run side by
# side, never each run the rules that write them.
add_custom_target(e2e_unicode_jars DEPENDS ${unicodeDir}/unicode-app.jar ${unicodeJar})
kestrel_standin_settings(unicodeStandin "${e2eClassPrefix}.UnicodeUnused")
foreach(name unicode unicode_box)
  set(mainClass ${unicodeClass})
  set(logSettings "stdout-mode = 1\nstdout-file = log-${unicodeText}\\out-😀.log\n")
  if(name STREQUAL "unicode_box")
    set(mainClass "${e2eClassPrefix}.Missing")
    set(logSettings)
  endif()
  file(WRITE ${unicodeDir}/${name}.ini
       "main-class = ${mainClass}\nunicode = true\njar = ${unicodeJar}\n"
       "jvm-paths = ${unicodeStandin_JVM}\njre-search-order = 0\nclass-path = lib-${unicodeText}\n"
       "extract-location = 2\nallow-multiple-instances = 1\nini-file = kestrel-é.ini\n${logSettings}"
       "static-arguments = \"é 日本\" 😀\n"
       "message-class-not-found = Klasse fehlt – ${unicodeText}: %s\n")
  kestrel_wrap_fixture(e2e_${name} kestrel ${unicodeDir}/${name}.ini OUTPUT ${unicodeDir}/${name}.exe
                       DEPENDS ${unicodeJar})
  add_dependencies(e2e_${name} kestrel_standin_jvm e2e_unicode_jars)
  list(APPEND e2eFixtures e2e_${name})
endforeach()
# The same application without the key, as every launcher ran before it.
kestrel_wrap_fixture(e2e_unicode_off kestrel ${unicodeDir}/unicode.ini OUTPUT ${unicodeDir}/unicode_off.exe
                     FLAGS --unicode=false --jar=${unicodeDir}/unicode-app.jar DEPENDS ${unicodeDir}/unicode-app.jar)
add_dependencies(e2e_unicode_off e2e_unicode_jars)
list(APPEND e2eFixtures e2e_unicode_off)

# Two applications wrapped with one main class, as every Spring Boot
# application starts its loader's, each carrying a JAR of the same name with
# its own class; each writes what it ran to its own log. The first stays a
# few seconds, ends through System.exit and deletes what it extracted.
set(sideDir ${e2eBinary}/side-by-side)
set(sideClass "${e2eClassPrefix}.SideBySide")
string(REPLACE "." "/" sideClassPath "${sideClass}")
foreach(side a b)
  set(sideScript "standin-class ${sideClassPath}\nout jar-${side}\nproperty kestrel.extract.path\n")
  set(sideFlags)
  if(side STREQUAL "a")
    string(APPEND sideScript "sleep 5000\nexit 0\n")
    set(sideFlags --delete-extracted-files=1)
  endif()
  file(WRITE ${sideDir}/${side}/classes/${sideClassPath}.class "${sideScript}")
  kestrel_standin_jar(${sideDir}/${side}/side.jar ${sideDir}/${side}/classes)
  kestrel_wrap_fixture(e2e_side_${side} kestrel "" OUTPUT ${sideDir}/${side}/side-${side}.exe
    FLAGS --main-class=${sideClass} --jar=${sideDir}/${side}/side.jar "--product-name=Side ${side}"
          --jvm-paths=${unicodeStandin_JVM} --jre-search-order=0 --stdout-mode=1
          --stdout-file=Z:${sideDir}/${side}/${side}.log ${sideFlags}
    DEPENDS ${sideDir}/${side}/side.jar)
  add_dependencies(e2e_side_${side} kestrel_standin_jvm)
  list(APPEND e2eFixtures e2e_side_${side})
endforeach()

# The hand-over in an application wrapped with unicode = true, which the
# test copies into a folder named with é, 日本 and U+1F600.
set(handOverUnicodeClass "${e2eClassPrefix}.HandOverUnicode")
string(REPLACE "." "/" handOverUnicodePath "${handOverUnicodeClass}")
file(WRITE ${unicodeDir}/hand-over-classes/${handOverUnicodePath}.class
     "standin-class ${handOverUnicodePath}\nwindow Kestrel hand-over\nwait quit 60000\nmethod open\nend\n")
kestrel_standin_jar(${unicodeDir}/hand-over.jar ${unicodeDir}/hand-over-classes)
add_custom_target(e2e_hand_over_unicode_jar DEPENDS ${unicodeDir}/hand-over.jar)
kestrel_wrap_fixture(e2e_hand_over_unicode kestrel "" OUTPUT ${unicodeDir}/hand_over_unicode.exe
  FLAGS --main-class=${handOverUnicodeClass} --jar=${unicodeDir}/hand-over.jar --unicode=true
        --product-name=HandOverUnicode --jvm-paths=${unicodeStandin_JVM} --jre-search-order=0
        --second-start-method=${handOverUnicodeClass}.open
  DEPENDS ${unicodeDir}/hand-over.jar)
add_dependencies(e2e_hand_over_unicode kestrel_standin_jvm e2e_hand_over_unicode_jar)
list(APPEND e2eFixtures e2e_hand_over_unicode)

# The driver: GoogleTest cases that start the executables above.
file(GLOB e2eTests CONFIGURE_DEPENDS ${e2eDir}/*_test.cpp)
add_executable(kestrel_e2e_tests ${e2eTests} ${e2eDir}/e2e_support.cpp)
target_link_libraries(kestrel_e2e_tests PRIVATE kestrel_config kestrel_handover kestrel_probe gtest_main)
target_link_options(kestrel_e2e_tests PRIVATE -static)
target_compile_definitions(kestrel_e2e_tests PRIVATE
  KESTREL_E2E_FIXTURE_DIR="${fixtureDirWindows}"
  KESTREL_E2E_BINARY_DIR="${e2eBinaryWindows}"
  KESTREL_E2E_CLASS_PREFIX="${e2eClassPrefix}"
  KESTREL_E2E_RIG="${KESTREL_RIG}"
  KESTREL_E2E_RIG_DIR="${KESTREL_RIG_DIR}")
add_dependencies(kestrel_e2e_tests ${e2eFixtures} kestrel_e2e_reporter kestrel)
set_target_properties(kestrel_e2e_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${e2eBinary})
# The one case that checks the foreground window runs alone: a window that
# another test shows at that moment would take the front.
set(foregroundCase HandOver.TheRunningInstanceComesToTheFrontRestored)
kestrel_wine_tests(kestrel_e2e_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                   TEST_FILTER -${foregroundCase} TEST_LIST e2eCases
                   WORKING_DIRECTORY ${e2eBinary} PROPERTIES TIMEOUT 120 RESOURCE_LOCK kestrel_e2e_tests)
kestrel_wine_tests(kestrel_e2e_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                   TEST_FILTER ${foregroundCase} TEST_LIST e2eForegroundCase
                   WORKING_DIRECTORY ${e2eBinary} PROPERTIES TIMEOUT 120 RUN_SERIAL ON)

# The hand-over of a privileged instance: a program of its own that runs with
# the elevated token, so that the instance and the later starts it begins are
# privileged starts. Its cases use the fixtures above and take turns with them.
add_executable(kestrel_e2e_privileged_tests ${e2eDir}/privileged/privileged_hand_over_test.cpp ${e2eDir}/e2e_support.cpp)
target_link_libraries(kestrel_e2e_privileged_tests PRIVATE kestrel_config kestrel_handover kestrel_probe gtest_main)
target_link_options(kestrel_e2e_privileged_tests PRIVATE -static)
get_target_property(e2eDefinitions kestrel_e2e_tests COMPILE_DEFINITIONS)
target_compile_definitions(kestrel_e2e_privileged_tests PRIVATE ${e2eDefinitions})
add_dependencies(kestrel_e2e_privileged_tests ${e2eFixtures} kestrel)
set_target_properties(kestrel_e2e_privileged_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${e2eBinary})
kestrel_privileged_tests(kestrel_e2e_privileged_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                         WORKING_DIRECTORY ${e2eBinary} PROPERTIES TIMEOUT 120 RESOURCE_LOCK kestrel_e2e_tests)

# Steps that need a Linux tool.
add_test(NAME e2e.ImportsOnlySystemDlls
         COMMAND bash ${e2eDir}/system_dlls.sh ${KESTREL_OBJDUMP} $<TARGET_FILE:kestrel>)
if(KESTREL_WINE_RUNS)
  add_test(NAME e2e.DetailsDialogScreenshot
           COMMAND bash ${e2eDir}/dialog_screenshot.sh ${KESTREL_RIG} ${KESTREL_RIG_DIR}
                   $<TARGET_FILE:kestrel_e2e_reporter> ${e2eBinary}/screenshot)
  # A screenshot needs the screen to itself.
  set_tests_properties(e2e.DetailsDialogScreenshot PROPERTIES TIMEOUT 120 RUN_SERIAL ON)
else()
  kestrel_wine_not_run(e2e.DetailsDialogScreenshot)
endif()

# Figures for bench/hand_over_bench.sh; not part of the default build: an
# instance whose method writes a file, and the driver with its bare pair.
set(handOverBenchDir ${e2eBinary}/hand-over-bench)
string(REPLACE "." "/" handOverBenchInstance "${e2eClassPrefix}.HandOverBench")
kestrel_standin_settings(handOverBench "${e2eClassPrefix}.HandOverBench" SCRIPT
  "sleep 600000" "method open" "  write-file Z:${handOverBenchDir}/called" "end")
kestrel_fixture_rc(${e2eBinary}/rc/hand_over_bench.rc MAIN_CLASS "${e2eClassPrefix}.HandOverBench"
  SETTINGS ${handOverBench} "second-start-method=${e2eClassPrefix}.HandOverBench.open")
kestrel_add_launcher(e2e_hand_over_bench ${e2eBinary}/rc/hand_over_bench.rc)
set_target_properties(e2e_hand_over_bench PROPERTIES EXCLUDE_FROM_ALL TRUE OUTPUT_NAME hand_over_bench
                      RUNTIME_OUTPUT_DIRECTORY ${handOverBenchDir})
add_executable(kestrel_hand_over_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/hand_over_bench.cpp)
target_link_libraries(kestrel_hand_over_bench PRIVATE kestrel_handover)
target_link_options(kestrel_hand_over_bench PRIVATE -static)
target_compile_definitions(kestrel_hand_over_bench PRIVATE
  KESTREL_BENCH_LAUNCHER="Z:${handOverBenchDir}/hand_over_bench.exe"
  KESTREL_BENCH_INSTANCE="${handOverBenchInstance}"
  KESTREL_BENCH_CALLED="Z:${handOverBenchDir}/called")
add_dependencies(kestrel_hand_over_bench e2e_hand_over_bench kestrel_standin_jvm)
set_target_properties(kestrel_hand_over_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${handOverBenchDir})
