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

# Every fixture (kestrel_fixture_launcher) allows several instances and sends
# both streams to the file that the environment variable KESTREL_RUN_LOG
# names, unless its SETTINGS say otherwise.
set(runFixtureSettings "allow-multiple-instances=1" "stdout-mode=1" "stderr-mode=1"
    "stdout-file=%KESTREL_RUN_LOG%" "stderr-file=%KESTREL_RUN_LOG%")

# What the reporting classes print: the arguments, the launcher's properties.
set(reportScript "args" "property user.dir" "absolute-path m" "properties kestrel.")

# Endings.
kestrel_fixture_launcher(run returns Returns SCRIPT
  "thread late-writer" "  sleep 300" "  write-file Z:${lateFile} written after main returned" "end"
  "out main returns")
kestrel_fixture_launcher(run exits Exits SCRIPT "out exiting" "exit 300" "out not reached")
kestrel_fixture_launcher(run missing Present MAIN_CLASS Missing SETTINGS "stdout-mode=2" "stderr-mode=2")
kestrel_fixture_launcher(run throws Throws SETTINGS "stdout-mode=2" "stderr-mode=2" SCRIPT
  "out before the failure" "err on the error stream too" "throw java/lang/IllegalStateException broken")

# Properties and the working directory.
set(workDirectory ${runBinary}/work)
file(MAKE_DIRECTORY ${workDirectory})
string(REPLACE "/" "\\\\" workDirectoryRc "Z:${workDirectory}")
kestrel_fixture_launcher(run properties Properties SCRIPT ${reportScript})
kestrel_fixture_launcher(run chdir_configured ChdirConfigured
  SETTINGS "chdir-before-vm=1" "working-directory=${workDirectoryRc}" SCRIPT ${reportScript})
kestrel_fixture_launcher(run chdir_own ChdirOwn SETTINGS "chdir-before-vm=1" SCRIPT ${reportScript})

# An INI file named by a full path, and by a path from the root of the
# executable's drive: read from there, wherever the executable is.
set(iniElsewhere ${runBinary}/ini-elsewhere/kestrel-run.ini)
file(WRITE ${iniElsewhere} "[Application Configuration]\nAppOptions=from-the-ini-file\n")
string(REPLACE "/" "\\\\" iniRooted "${iniElsewhere}")
kestrel_fixture_launcher(run ini_absolute IniAbsolute SETTINGS "ini-file=Z:${iniRooted}" SCRIPT args)
kestrel_fixture_launcher(run ini_rooted IniRooted SETTINGS "ini-file=${iniRooted}" SCRIPT args)

# Arguments.
kestrel_fixture_launcher(run static_two StaticTwo SETTINGS "static-arguments=a b" "app-arguments=default" SCRIPT args)
kestrel_fixture_launcher(run static_one StaticOne SETTINGS "static-arguments=a" "app-arguments=d1 \\\"d 2\\\"" SCRIPT args)
kestrel_fixture_launcher(run no_arguments NoArguments SCRIPT args)
kestrel_fixture_launcher(run code_page CodePage SCRIPT args "if-arg 0 \\u20ACuro" "  out the euro sign arrived" "end")

# Streams.
kestrel_fixture_launcher(run log_file LogFile SETTINGS "stderr-mode=0" "stdout-file=logs\\\\app\\\\out.log" SCRIPT
  "out first line" "out second line")
kestrel_fixture_launcher(run show_console ShowConsole SETTINGS "ini-file=console.ini" SCRIPT "out on the console")
file(WRITE ${runFixtureDir}/show_console/console.ini "[Application Configuration]\nShowConsole=1\n")
kestrel_fixture_launcher(run captured Captured SETTINGS "stdout-mode=2" "stderr-mode=2" SCRIPT "out to the pipe" "err to the pipe too")
# Closes its captured output before writing anything, then runs on a while.
kestrel_fixture_launcher(run closes_output ClosesOutput SETTINGS "stdout-mode=2" "stderr-mode=2" SCRIPT "close-out" "sleep 1500")

# An application carried in the executable: kestrel-wrap embeds its JAR, which
# is extracted beside the executable and removed after the application ends.
set(archiveClass "${runClassPrefix}.Archived")
string(REPLACE "." "/" archiveClassPath "${archiveClass}")
set(archiveClasses ${runBinary}/archive-classes)
file(WRITE ${archiveClasses}/${archiveClassPath}.class
     "standin-class ${archiveClassPath}\nproperties kestrel.extract\nif-arg 0 exit\n  exit 0\nend\n"
     "if-arg 0 throw\n  throw java/lang/IllegalStateException broken\nend\n")
set(archiveJar ${runBinary}/archived-app.jar)
kestrel_standin_jar(${archiveJar} ${archiveClasses})
kestrel_standin_settings(archiveStandin "${runClassPrefix}.Unused")
kestrel_wrap_fixture(run_archive kestrel "" OUTPUT ${runFixtureDir}/archive/archive.exe
  FLAGS --main-class=${archiveClass} --jar=${archiveJar} --jvm-paths=${archiveStandin_JVM} --jre-search-order=0
        --extract-location=0 --delete-extracted-files=1 --allow-multiple-instances=1
        --stdout-mode=1 --stdout-file=%KESTREL_RUN_LOG%
  DEPENDS ${archiveJar})
add_dependencies(run_archive kestrel_standin_jvm)

# A carried main JAR whose manifest names a Launcher-Agent-Class, as kestrel-wrap
# finds it by the main class: the agent runs before main.
set(agentClass "${runClassPrefix}.AgentApp")
string(REPLACE "." "/" agentClassPath "${agentClass}")
set(agentClasses ${runBinary}/agent-classes)
file(WRITE ${agentClasses}/${agentClassPath}.class "standin-class ${agentClassPath}\nout main\n")
file(WRITE ${agentClasses}/${agentClassPath}Agent.class
     "standin-class ${agentClassPath}Agent\nmethod agentmain\n  out agentmain\n  properties kestrel.extract\nend\n")
file(WRITE ${runBinary}/agent.mf "Main-Class: ${agentClass}\nLauncher-Agent-Class: ${agentClass}Agent\n")
set(agentJar ${runBinary}/agent-app.jar)
add_custom_command(OUTPUT ${agentJar}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${agentJar}
  COMMAND ${KESTREL_JAR_TOOL} --create --no-compress --file ${agentJar} --manifest ${runBinary}/agent.mf -C ${agentClasses} .
  DEPENDS ${agentClasses}/${agentClassPath}.class ${agentClasses}/${agentClassPath}Agent.class ${runBinary}/agent.mf
  VERBATIM)
kestrel_wrap_fixture(run_agent kestrel "" OUTPUT ${runFixtureDir}/agent/agent.exe
  FLAGS --main-class=${agentClass} --jar=${agentJar} --jvm-paths=${archiveStandin_JVM} --jre-search-order=0
        --jvm-options=-Dstandin.launcher.protocol=17 --extract-location=0 --allow-multiple-instances=1
        --stdout-mode=1 --stdout-file=%KESTREL_RUN_LOG%
  DEPENDS ${agentJar})
add_dependencies(run_agent kestrel_standin_jvm)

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
get_property(runFixtures GLOBAL PROPERTY KESTREL_FIXTURES_run)
add_dependencies(kestrel_run_tests ${runFixtures} run_archive run_agent)
set_target_properties(kestrel_run_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${runBinary})
kestrel_wine_tests(kestrel_run_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                   WORKING_DIRECTORY ${runBinary} PROPERTIES TIMEOUT 120 RESOURCE_LOCK kestrel_run_tests)

# bench/run_capture_bench.sh: launchers whose main prints MEGABYTES (its
# argument: 1, 10 or 100) in 100-byte lines, to the standard output it was
# given or into the capture pipe.
string(REPEAT "0123456789abcd" 7 benchLine)
set(benchScript)
foreach(size 1 10 100)
  math(EXPR lines "${size} * 10000")
  list(APPEND benchScript "if-arg 0 ${size}" "  repeat ${lines}" "    out ${benchLine}" "  end" "end")
endforeach()
kestrel_fixture_launcher(run bench_bare BenchBare SETTINGS "stdout-mode=0" "stderr-mode=0" SCRIPT ${benchScript})
kestrel_fixture_launcher(run bench_captured BenchCaptured SETTINGS "stdout-mode=2" "stderr-mode=2" SCRIPT ${benchScript})
add_executable(kestrel_run_capture_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/run_capture_bench.cpp)
target_link_options(kestrel_run_capture_bench PRIVATE -static)
target_include_directories(kestrel_run_capture_bench PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(kestrel_run_capture_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${runBinary})
add_dependencies(kestrel_run_capture_bench run_bench_bare run_bench_captured)
