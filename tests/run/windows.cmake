# Running an application end to end: real launcher executables start the
# stand-in VM, whose scripted main classes print what they received (their
# arguments, the launcher's properties) or end in one of the ways a run ends.
include(${CMAKE_SOURCE_DIR}/tests/standin-jvm/standin_fixture.cmake)
include(${CMAKE_SOURCE_DIR}/tests/standin-jvm/standin_jar.cmake)
include(${CMAKE_SOURCE_DIR}/tests/wrap/KestrelWrapFixture.cmake)
set(runDir ${CMAKE_CURRENT_LIST_DIR})
set(runBinary ${CMAKE_BINARY_DIR}/tests/run)
set(runFixtureDir ${runBinary}/fixtures)
# Both trees may share one rig: the classes, and so the single-instance
# mutexes, carry the architecture.
set(runClassPrefix "org.kestrel.run.${CMAKE_SYSTEM_PROCESSOR}")
# A file that a thread of the application writes after main has returned.
set(lateFile "${runBinary}/late-thread.txt")

# kestrel_run_fixture(NAME CLASS [MAIN_CLASS other] [SETTINGS id=value ...]
#                     [SCRIPT line ...]): fixtures/NAME/NAME.exe, running the
# scripted class CLASS (the prefix added) on the stand-in VM. Every fixture
# allows several instances and sends both streams to the file that the
# environment variable KESTREL_RUN_LOG names, unless SETTINGS say otherwise.
# MAIN_CLASS configures another main class than the one written.
function(kestrel_run_fixture name class)
  cmake_parse_arguments(PARSE_ARGV 2 fixture "" "MAIN_CLASS" "SETTINGS;SCRIPT")
  set(mainClass "${runClassPrefix}.${class}")
  if(fixture_MAIN_CLASS)
    set(mainClass "${runClassPrefix}.${fixture_MAIN_CLASS}")
  endif()
  kestrel_standin_settings(standin "${runClassPrefix}.${class}" SCRIPT ${fixture_SCRIPT})
  set(rcFile ${runBinary}/rc/${name}.rc)
  kestrel_fixture_rc(${rcFile} MAIN_CLASS "${mainClass}"
                   SETTINGS ${standin} "1392=1" "1408=1" "1424=1" "1440=%KESTREL_RUN_LOG%"
                            "1456=%KESTREL_RUN_LOG%" ${fixture_SETTINGS})
  kestrel_add_launcher(run_${name} ${rcFile})
  add_dependencies(run_${name} kestrel_standin_jvm)
  set_target_properties(run_${name} PROPERTIES OUTPUT_NAME ${name}
                      RUNTIME_OUTPUT_DIRECTORY ${runFixtureDir}/${name})
  list(APPEND KESTREL_RUN_FIXTURES run_${name})
  set(KESTREL_RUN_FIXTURES ${KESTREL_RUN_FIXTURES} PARENT_SCOPE)
endfunction()

# What the reporting classes print: the arguments, the launcher's properties.
set(reportScript "args" "property user.dir" "properties kestrel.")

# Endings.
kestrel_run_fixture(returns Returns SCRIPT
  "thread late-writer" "  sleep 300" "  write-file Z:${lateFile} written after main returned" "end"
  "out main returns")
kestrel_run_fixture(exits Exits SCRIPT "out exiting" "exit 300" "out not reached")
kestrel_run_fixture(missing Present MAIN_CLASS Missing SETTINGS "1408=2" "1424=2")
kestrel_run_fixture(throws Throws SETTINGS "1408=2" "1424=2" SCRIPT
  "out before the failure" "err on the error stream too" "throw java/lang/IllegalStateException broken")

# Properties and the working directory.
set(workDirectory ${runBinary}/work)
file(MAKE_DIRECTORY ${workDirectory})
string(REPLACE "/" "\\\\" workDirectoryRc "Z:${workDirectory}")
kestrel_run_fixture(properties Properties SCRIPT ${reportScript})
kestrel_run_fixture(chdir_configured ChdirConfigured SETTINGS "1264=1" "1184=${workDirectoryRc}"
                    SCRIPT ${reportScript})
kestrel_run_fixture(chdir_own ChdirOwn SETTINGS "1264=1" SCRIPT ${reportScript})

# Arguments.
kestrel_run_fixture(static_two StaticTwo SETTINGS "1568=a b" "1216=default" SCRIPT args)
kestrel_run_fixture(static_one StaticOne SETTINGS "1568=a" "1216=d1 \\\"d 2\\\"" SCRIPT args)
kestrel_run_fixture(no_arguments NoArguments SCRIPT args)
kestrel_run_fixture(code_page CodePage SCRIPT args "if-arg 0 \\u20ACuro" "  out the euro sign arrived" "end")

# Streams.
kestrel_run_fixture(log_file LogFile SETTINGS "1424=0" "1440=logs\\\\app\\\\out.log" SCRIPT
  "out first line" "out second line")
kestrel_run_fixture(show_console ShowConsole SETTINGS "1232=console.ini" SCRIPT "out on the console")
file(WRITE ${runFixtureDir}/show_console/console.ini "[Application Configuration]\nShowConsole=1\n")
kestrel_run_fixture(captured Captured SETTINGS "1408=2" "1424=2" SCRIPT "out to the pipe" "err to the pipe too")

# An application carried in the executable: kestrel-wrap embeds its JAR, which
# is extracted beside the executable and removed after System.exit.
set(archiveClass "${runClassPrefix}.Archived")
string(REPLACE "." "/" archiveClassPath "${archiveClass}")
set(archiveClasses ${runBinary}/archive-classes)
file(WRITE ${archiveClasses}/${archiveClassPath}.class
     "standin-class ${archiveClassPath}\nproperties kestrel.extract\nif-arg 0 exit\n  exit 0\nend\n")
set(archiveJar ${runBinary}/archived-app.jar)
kestrel_standin_jar(${archiveJar} ${archiveClasses})
kestrel_standin_settings(archiveStandin "${runClassPrefix}.Unused")
kestrel_wrap_fixture(run_archive kestrel "" OUTPUT ${runFixtureDir}/archive/archive.exe
  FLAGS --main-class=${archiveClass} --jar=${archiveJar} --jvm-paths=${archiveStandin_JVM} --jre-search-order=0
        --extract-location=0 --delete-extracted-files=1 --allow-multiple-instances=1
        --stdout-mode=1 --stdout-file=%KESTREL_RUN_LOG%
  DEPENDS ${archiveJar})
add_dependencies(run_archive kestrel_standin_jvm)

# The driver: GoogleTest cases that start the fixtures, with the end-to-end
# helpers pointed at this area's directories.
string(REPLACE "/" "\\\\" runFixtureDirWindows "Z:${runFixtureDir}")
string(REPLACE "/" "\\\\" runBinaryWindows "Z:${runBinary}")
string(REPLACE "/" "\\\\" lateFileWindows "Z:${lateFile}")
file(GLOB runTests CONFIGURE_DEPENDS ${runDir}/*_test.cpp)
add_executable(kestrel_run_tests ${runTests} ${runDir}/run_support.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_support.cpp)
target_link_libraries(kestrel_run_tests PRIVATE kestrel_probe gtest_main)
target_link_options(kestrel_run_tests PRIVATE -static)
target_compile_definitions(kestrel_run_tests PRIVATE
  KESTREL_E2E_FIXTURE_DIR="${runFixtureDirWindows}"
  KESTREL_E2E_BINARY_DIR="${runBinaryWindows}"
  KESTREL_E2E_CLASS_PREFIX="${runClassPrefix}"
  KESTREL_E2E_RIG="${KESTREL_RIG}"
  KESTREL_E2E_RIG_DIR="${KESTREL_RIG_DIR}"
  KESTREL_RUN_LATE_FILE="${lateFileWindows}")
add_dependencies(kestrel_run_tests ${KESTREL_RUN_FIXTURES} run_archive)
set_target_properties(kestrel_run_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${runBinary})
kestrel_wine_tests(kestrel_run_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                   WORKING_DIRECTORY ${runBinary} PROPERTIES TIMEOUT 120 RESOURCE_LOCK kestrel_screen)

# bench/run_capture_bench.sh: launchers whose main prints MEGABYTES (its
# argument: 1, 10 or 100) in 100-byte lines, to the standard output it was
# given or into the capture pipe.
string(REPEAT "0123456789abcd" 7 benchLine)
set(benchScript)
foreach(size 1 10 100)
  math(EXPR lines "${size} * 10000")
  list(APPEND benchScript "if-arg 0 ${size}" "  repeat ${lines}" "    out ${benchLine}" "  end" "end")
endforeach()
kestrel_run_fixture(bench_bare BenchBare SETTINGS "1408=0" "1424=0" SCRIPT ${benchScript})
kestrel_run_fixture(bench_captured BenchCaptured SETTINGS "1408=2" "1424=2" SCRIPT ${benchScript})
add_executable(kestrel_run_capture_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/run_capture_bench.cpp)
target_link_options(kestrel_run_capture_bench PRIVATE -static)
target_include_directories(kestrel_run_capture_bench PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(kestrel_run_capture_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${runBinary})
add_dependencies(kestrel_run_capture_bench run_bench_bare run_bench_captured)
