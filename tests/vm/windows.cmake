# VM creation through the real launcher under Wine: fixture launchers that
# point at the stand-in VM (or at libraries that are no VM), and a GoogleTest
# driver that starts them and watches what a user would see.
include(${CMAKE_SOURCE_DIR}/tests/standin-jvm/standin_fixture.cmake)
set(vmDir ${CMAKE_CURRENT_LIST_DIR})
set(vmBinary ${CMAKE_BINARY_DIR}/tests/vm)
set(vmFixtureDir ${vmBinary}/fixtures)
# The single-instance mutex is named after the main class: both trees share
# one rig, so the class names carry the architecture.
set(vmClassPrefix "org.kestrel.vm.${CMAKE_SYSTEM_PROCESSOR}")

# Libraries that are no usable VM: a text file named jvm.dll, and a DLL that
# exports JNI_CreateJavaVM alone.
file(WRITE ${vmBinary}/not-a-dll/jvm.dll "This file is no DLL.\n")
add_library(kestrel_vm_create_only SHARED ${vmDir}/create_only_vm.cpp)
set_target_properties(kestrel_vm_create_only PROPERTIES
  OUTPUT_NAME jvm PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${vmBinary}/create-only)
target_compile_definitions(kestrel_vm_create_only PRIVATE _JNI_IMPLEMENTATION_)
target_link_libraries(kestrel_vm_create_only PRIVATE kestrel_jni)
target_link_options(kestrel_vm_create_only PRIVATE -static -Wl,--kill-at)

# A jvm.dll on the universal C runtime that writes a log file of its own
# through the vfprintf hook, as HotSpot's unified logging does.
add_library(kestrel_vm_ucrt_log SHARED ${vmDir}/ucrt_log_vm.c)
set_target_properties(kestrel_vm_ucrt_log PROPERTIES
  OUTPUT_NAME jvm PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${vmBinary}/ucrt-log)
target_compile_definitions(kestrel_vm_ucrt_log PRIVATE _JNI_IMPLEMENTATION_ WIN32_LEAN_AND_MEAN)
target_link_libraries(kestrel_vm_ucrt_log PRIVATE kestrel_jni ucrtbase kernel32 gcc)
target_link_options(kestrel_vm_ucrt_log PRIVATE -nostdlib -Wl,--kill-at)

set(vmLog "Z:${vmBinary}/path-out.log")
# The fixtures (kestrel_fixture_launcher): their SETTINGS come last and so
# may replace the stand-in's.
kestrel_fixture_launcher(vm no_java NoJava SETTINGS "jvm-paths=" "jre-search-order=0")
# Searches only beside itself (runtime, jre), where nothing is.
kestrel_fixture_launcher(vm nothing_beside NothingBeside SETTINGS "jvm-paths=" "jre-search-order=8")
# Launchers that find their runtimes through java.exe on PATH alone, which a
# test points at runtime trees of its own; none of them qualifies.
kestrel_fixture_launcher(vm needs_17 Needs17 SETTINGS "jvm-paths=" "jre-search-order=9" "min-java-version=0x00010011")
kestrel_fixture_launcher(vm needs_11_to_17 Needs11To17
  SETTINGS "jvm-paths=" "jre-search-order=9" "min-java-version=0x0001000B" "max-java-version=0x00010011")
kestrel_fixture_launcher(vm download_offer DownloadOffer SETTINGS "jvm-paths=" "jre-search-order=9"
  "min-java-version=0x00010011" "download-url=https://java.example/get?os=windows&arch=x64#jdk")
# An address kestrel-wrap would refuse, put in the string table by hand.
# An address of 160 characters: the question must still show whole.
kestrel_fixture_launcher(vm download_long DownloadLong SETTINGS "jvm-paths=" "jre-search-order=9"
  "min-java-version=0x00010011"
  "download-url=https://downloads.java.example/releases/temurin/jdk-17.0.10%2B7/windows/x64/installer/OpenJDK17U-jdk_x64_windows_hotspot_17.0.10_7.msi?mirror=eu")
kestrel_fixture_launcher(vm download_refused DownloadRefused SETTINGS "jvm-paths=" "jre-search-order=9"
  "min-java-version=0x00010011" "download-url=file:///C:/windows/notepad.exe")
kestrel_fixture_launcher(vm not_a_dll NotADll SETTINGS "jvm-paths=Z:${vmBinary}/not-a-dll/jvm.dll")
kestrel_fixture_launcher(vm create_only CreateOnly SETTINGS "jvm-paths=Z:${vmBinary}/create-only/jvm.dll")
kestrel_fixture_launcher(vm bad_option BadOption SETTINGS "jvm-options=-Xfoo" "stderr-mode=2")
kestrel_fixture_launcher(vm ucrt_log UcrtLog SETTINGS "jvm-paths=Z:${vmBinary}/ucrt-log/jvm.dll"
  "jvm-options=-Xlog:gc:file=Z:${vmBinary}/ucrt-gc.log" "stderr-mode=2")
kestrel_fixture_launcher(vm options Options SETTINGS "jvm-options=-Dfirst=1  -Xmx64m")
kestrel_fixture_launcher(vm no_options NoOptions SETTINGS "jvm-options=" "class-path=")
kestrel_fixture_launcher(vm exit_3 Exit3 SCRIPT "sleep 300" "exit 3"
  SETTINGS "delete-extracted-files=1" "extract-location=1"
  EXTRA "#include \"tests/archive/fixture_archive.rc\"" DEPENDS ${CMAKE_SOURCE_DIR}/tests/archive/fixture_archive.rc)
kestrel_fixture_launcher(vm abort Abort SCRIPT "fatal boom")
kestrel_fixture_launcher(vm abort_captured AbortCaptured SCRIPT "vm-message before the end" "fatal boom"
  SETTINGS "stderr-mode=2")
# The runtime's launcher protocol (the stand-in's LauncherHelper of Java 21,
# or of 17), and a runtime without it.
set(mainLog "Z:${vmBinary}/main-protocol.log")
kestrel_fixture_launcher(vm protocol_instance ProtocolInstance SCRIPT "main instance" "out instance main" "args"
  SETTINGS "jvm-options=-Dstandin.launcher.protocol=21" "stdout-mode=1" "stdout-file=${mainLog}")
kestrel_fixture_launcher(vm protocol_static ProtocolStatic SCRIPT "out static main"
  SETTINGS "jvm-options=-Dstandin.launcher.protocol=17" "stdout-mode=1" "stdout-file=${mainLog}")
kestrel_fixture_launcher(vm without_protocol WithoutProtocol SCRIPT "out static main"
  SETTINGS "stdout-mode=1" "stdout-file=${mainLog}")
kestrel_fixture_launcher(vm refused_main RefusedMain SCRIPT "main instance" "out never"
  SETTINGS "jvm-options=-Dstandin.launcher.protocol=17" "stderr-mode=2")
# A modular application: its main module, and a carried JAR on the module path.
set(modularClasses ${CMAKE_BINARY_DIR}/tests/standin-classes/${vmClassPrefix}.Modular)
kestrel_fixture_launcher(vm modular Modular SCRIPT "property jdk.module.main" "property sun.java.command"
  SETTINGS "jvm-options=-Dstandin.launcher.protocol=17" "main-module=app/${vmClassPrefix}.Modular"
  "module-path=absent.jar;STANDIN-SAMPLE.JAR"
  "class-path=Z:${modularClasses};Z:${CMAKE_BINARY_DIR}/tests/standin-jvm/standin-sample.jar"
  "stdout-mode=1" "stdout-file=${mainLog}")
kestrel_fixture_launcher(vm boot_layer BootLayer
  SETTINGS "jvm-options=-Dstandin.boot.layer.missing=lib"
  "stderr-mode=2")
# System.out and System.err left as the VM made them: the process's own.
kestrel_fixture_launcher(vm own_output OwnOutput SCRIPT "out ran into the given output" "err and its errors"
  SETTINGS "stdout-mode=0" "stderr-mode=0")
kestrel_fixture_launcher(vm console Console SCRIPT "sleep 10000" SETTINGS "ini-file=vm-console.ini")
# A launcher with the bare executable's search order and no explicit path: it
# finds its runtime the way a user's machine offers it (tests/jvm).
file(STRINGS ${CMAKE_SOURCE_DIR}/resources/defaults.rc defaultOrderLine REGEX "^    1120 \"")
string(REGEX REPLACE "^    1120 \"([0-9]*)\".*" "\\1" defaultOrder "${defaultOrderLine}")
kestrel_fixture_launcher(vm default_search DefaultSearch SETTINGS "jvm-paths=" "jre-search-order=${defaultOrder}")

# A runtime whose jvm.dll needs a DLL of the runtime's bin directory, as
# HotSpot's needs vcruntime140.dll, with the stand-in as its VM, and a second
# DLL of its bin directory that the application loads later by its name; and a
# planted copy of the first, which the test puts in the launcher's current
# directory and which lies beside the launcher (it marks its loading).
set(dependentRuntime ${vmBinary}/dependent-runtime)
set(plantedDir ${vmBinary}/planted)
foreach(kind runtime planted)
  add_library(kestrel_vm_${kind}_dependency SHARED ${vmDir}/vm_dependency.cpp)
  set_target_properties(kestrel_vm_${kind}_dependency PROPERTIES OUTPUT_NAME runtime-dependency PREFIX ""
    ARCHIVE_OUTPUT_DIRECTORY ${vmBinary}/${kind}-dependency-lib)
  target_link_options(kestrel_vm_${kind}_dependency PRIVATE -static)
endforeach()
set_target_properties(kestrel_vm_runtime_dependency PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dependentRuntime}/bin)
set_target_properties(kestrel_vm_planted_dependency PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${plantedDir})
target_compile_definitions(kestrel_vm_planted_dependency PRIVATE KESTREL_PLANTED)
add_library(kestrel_vm_dependent_jvm SHARED ${vmDir}/dependent_vm.cpp)
set_target_properties(kestrel_vm_dependent_jvm PROPERTIES
  OUTPUT_NAME jvm PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${dependentRuntime}/bin/server
  ARCHIVE_OUTPUT_DIRECTORY ${vmBinary}/dependent-jvm-lib)
target_compile_definitions(kestrel_vm_dependent_jvm PRIVATE _JNI_IMPLEMENTATION_)
target_link_libraries(kestrel_vm_dependent_jvm PRIVATE kestrel_jni kestrel_vm_runtime_dependency)
target_link_options(kestrel_vm_dependent_jvm PRIVATE -static -Wl,--kill-at)
set(dependentCopies ${dependentRuntime}/bin/server/standin-vm.dll ${dependentRuntime}/bin/late-dependency.dll)
add_custom_command(OUTPUT ${dependentCopies}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:kestrel_standin_jvm> ${dependentRuntime}/bin/server/standin-vm.dll
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:kestrel_vm_runtime_dependency> ${dependentRuntime}/bin/late-dependency.dll
  DEPENDS kestrel_standin_jvm kestrel_vm_runtime_dependency)
# The planted copy also lies beside the launcher that uses the runtime.
set(plantedBesideLauncher ${vmFixtureDir}/planted_dll/runtime-dependency.dll)
add_custom_command(OUTPUT ${plantedBesideLauncher}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:kestrel_vm_planted_dependency> ${plantedBesideLauncher}
  DEPENDS kestrel_vm_planted_dependency)
add_custom_target(kestrel_vm_dependent_runtime DEPENDS ${dependentCopies} ${plantedBesideLauncher} kestrel_vm_dependent_jvm)
# PATH as the VM sees it, with a runtime whose jvm.dll lies in bin\server.
set(dependentJvm "Z:${dependentRuntime}/bin/server/jvm.dll")
kestrel_fixture_launcher(vm path Path SCRIPT "env PATH"
  SETTINGS "jvm-paths=${dependentJvm}" "stdout-mode=1" "stdout-file=${vmLog}")
set(plantedLog "Z:${vmBinary}/planted-out.log")
kestrel_fixture_launcher(vm planted_dll PlantedDll
  SCRIPT "property user.dir" "load-library runtime-dependency.dll" "load-library late-dependency.dll"
  SETTINGS "jvm-paths=${dependentJvm}" "stdout-mode=1" "stdout-file=${plantedLog}")

# An application's JNI library with a DLL of its own beside it that it
# imports, and a launcher whose application loads the library by its full path.
set(jniFolder ${vmBinary}/jni-app)
add_library(kestrel_vm_jni_dependency SHARED ${vmDir}/jni_library.cpp)
set_target_properties(kestrel_vm_jni_dependency PROPERTIES OUTPUT_NAME jni-dependency PREFIX ""
  RUNTIME_OUTPUT_DIRECTORY ${jniFolder} ARCHIVE_OUTPUT_DIRECTORY ${vmBinary}/jni-dependency-lib)
target_compile_definitions(kestrel_vm_jni_dependency PRIVATE KESTREL_JNI_DEPENDENCY)
add_library(kestrel_vm_jni_library SHARED ${vmDir}/jni_library.cpp)
set_target_properties(kestrel_vm_jni_library PROPERTIES OUTPUT_NAME jni-library PREFIX ""
  RUNTIME_OUTPUT_DIRECTORY ${jniFolder} ARCHIVE_OUTPUT_DIRECTORY ${vmBinary}/jni-library-lib)
target_link_libraries(kestrel_vm_jni_library PRIVATE kestrel_vm_jni_dependency)
foreach(jniTarget kestrel_vm_jni_dependency kestrel_vm_jni_library)
  target_link_options(${jniTarget} PRIVATE -static)
endforeach()
set(jniLibrary "Z:${jniFolder}/jni-library.dll")
set(jniLog "Z:${vmBinary}/jni-out.log")
kestrel_fixture_launcher(vm jni_library JniLibrary SCRIPT "load-library ${jniLibrary}"
  SETTINGS "jvm-paths=${dependentJvm}" "stdout-mode=1" "stdout-file=${jniLog}")

# Class data sharing: Java homes whose release files name a version and VM,
# each with the stand-in as its VM, and launchers that use them with a JAR
# on the class path that the tests rewrite.
set(cdsRuntimes ${vmBinary}/cds-runtimes)
set(cdsCopies)
foreach(runtime "hotspot17|17.0.9||server" "hotspot21|21.0.2|Hotspot|server" "hotspot11|11.0.22||server"
                "openj9|17.0.9|Openj9|default" "hotspot25|25.0.1|Hotspot|server")
  string(REPLACE "|" ";" runtime "${runtime}")
  list(GET runtime 0 name)
  list(GET runtime 1 version)
  list(GET runtime 2 variant)
  list(GET runtime 3 vmFolder)
  set(release "JAVA_VERSION=\"${version}\"\n")
  if(variant)
    string(APPEND release "IMPLEMENTOR=\"Kestrel tests\"\nJVM_VARIANT=\"${variant}\"\n")
  endif()
  file(WRITE ${cdsRuntimes}/${name}/release "${release}")
  list(APPEND cdsCopies ${cdsRuntimes}/${name}/bin/${vmFolder}/jvm.dll)
  add_custom_command(OUTPUT ${cdsRuntimes}/${name}/bin/${vmFolder}/jvm.dll
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:kestrel_standin_jvm> ${cdsRuntimes}/${name}/bin/${vmFolder}/jvm.dll
    DEPENDS kestrel_standin_jvm)
  set(cdsLauncher cds_${name})
  kestrel_fixture_launcher(vm ${cdsLauncher} Cds${name}
    SETTINGS "jvm-paths=Z:${cdsRuntimes}/${name}/bin/${vmFolder}/jvm.dll"
             "class-path=Z:${CMAKE_BINARY_DIR}/tests/standin-classes/${vmClassPrefix}.Cds${name};Z:${vmBinary}/cds-app.jar")
endforeach()
kestrel_fixture_launcher(vm cds_off CdsOff
  SETTINGS "jvm-paths=Z:${cdsRuntimes}/hotspot17/bin/server/jvm.dll" "class-data-sharing=off")
kestrel_fixture_launcher(vm cds_own_option CdsOwnOption
  SETTINGS "jvm-paths=Z:${cdsRuntimes}/hotspot17/bin/server/jvm.dll" "jvm-options=-Xshare:off")
kestrel_fixture_launcher(vm cds_exit CdsExit SCRIPT "exit 7"
  SETTINGS "jvm-paths=Z:${cdsRuntimes}/hotspot17/bin/server/jvm.dll")
# Java 25 with its java launcher (any file of that name will do: only the
# VM starts it) gets the AOT cache.
file(WRITE ${cdsRuntimes}/hotspot25/bin/java.exe "")
add_custom_target(kestrel_vm_cds_runtimes DEPENDS ${cdsCopies})

kestrel_windows_path(vmFixtureDirWindows ${vmFixtureDir})
kestrel_windows_path(vmBinaryWindows ${vmBinary})
add_executable(kestrel_vm_tests ${vmDir}/vm_launch_test.cpp ${vmDir}/no_java_test.cpp ${vmDir}/class_data_sharing_test.cpp
  ${vmDir}/dll_search_test.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_support.cpp)
# The same DLL search checks with launchers that are privileged starts, and
# their diagnostics file.
add_executable(kestrel_vm_privileged_tests ${vmDir}/dll_search_test.cpp ${vmDir}/privileged_vm_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_support.cpp)
foreach(vmTests kestrel_vm_tests kestrel_vm_privileged_tests)
  target_link_libraries(${vmTests} PRIVATE kestrel_probe gtest_main)
  target_link_options(${vmTests} PRIVATE -static)
  target_compile_definitions(${vmTests} PRIVATE
    KESTREL_E2E_FIXTURE_DIR="${vmFixtureDirWindows}"
    KESTREL_E2E_BINARY_DIR="${vmBinaryWindows}"
    KESTREL_E2E_CLASS_PREFIX="${vmClassPrefix}"
    KESTREL_E2E_RIG="${KESTREL_RIG}"
    KESTREL_E2E_RIG_DIR="${KESTREL_RIG_DIR}"
    KESTREL_VM_STANDIN="Z:${CMAKE_BINARY_DIR}/tests/standin-jvm/jvm.dll"
    KESTREL_VM_LOG="${vmLog}"
    KESTREL_VM_MAIN_LOG="${mainLog}"
    KESTREL_VM_UCRT_LOG="Z:${vmBinary}/ucrt-gc.log"
    KESTREL_VM_PLANTED_LOG="${plantedLog}"
    KESTREL_VM_DEPENDENT_JVM="${dependentJvm}"
    KESTREL_VM_JNI_LIBRARY="${jniLibrary}"
    KESTREL_VM_JNI_LOG="${jniLog}"
    KESTREL_VM_BINARY="Z:${vmBinary}")
  # A link beside a file it names, for the privileged diagnostics file.
file(WRITE ${vmBinary}/diagnose-victim.txt "victim\n")
file(CREATE_LINK diagnose-victim.txt ${vmBinary}/diagnose-link.txt SYMBOLIC)
target_compile_definitions(kestrel_vm_privileged_tests PRIVATE
  KESTREL_VM_DIAGNOSE_VICTIM="Z:${vmBinary}/diagnose-victim.txt" KESTREL_VM_DIAGNOSE_LINK="Z:${vmBinary}/diagnose-link.txt")
get_property(vmFixtures GLOBAL PROPERTY KESTREL_FIXTURES_vm)
  add_dependencies(${vmTests} ${vmFixtures} kestrel_standin_sample_jar kestrel_vm_create_only kestrel_vm_ucrt_log kestrel_standin_jvm kestrel_vm_dependent_runtime kestrel_vm_cds_runtimes kestrel_vm_jni_library)
  set_target_properties(${vmTests} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${vmBinary})
endforeach()
kestrel_wine_tests(kestrel_vm_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                   WORKING_DIRECTORY ${vmBinary} PROPERTIES TIMEOUT 120 RESOURCE_LOCK kestrel_vm_tests)
# The two programs share the fixtures and their logs.
kestrel_privileged_tests(kestrel_vm_privileged_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                         WORKING_DIRECTORY ${vmBinary} PROPERTIES TIMEOUT 120 RESOURCE_LOCK kestrel_vm_tests)

# Figures for bench/vm_start_bench.sh; not part of the default build: a
# launcher with five JARs extracted beside it whose main exits at once, and
# the driver that also serves as the bare host program.
set(vmBenchRc ${vmBinary}/rc/bench.rc)
kestrel_standin_settings(vmBench "${vmClassPrefix}.Bench" SCRIPT "exit 0")
kestrel_fixture_rc(${vmBenchRc} MAIN_CLASS "${vmClassPrefix}.Bench" SETTINGS ${vmBench} "extract-location=0"
                   EXTRA "#include \"tests/vm/bench_archive.rc\"")
kestrel_add_launcher(vm_bench ${vmBenchRc})
set_target_properties(vm_bench PROPERTIES EXCLUDE_FROM_ALL TRUE OUTPUT_NAME bench
                    RUNTIME_OUTPUT_DIRECTORY ${vmBinary}/bench)
set_property(SOURCE ${vmBenchRc} APPEND PROPERTY OBJECT_DEPENDS ${vmDir}/bench_archive.rc)
add_executable(kestrel_vm_start_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/vm_start_bench.cpp)
target_link_libraries(kestrel_vm_start_bench PRIVATE kestrel_jni)
target_link_options(kestrel_vm_start_bench PRIVATE -static)
target_compile_definitions(kestrel_vm_start_bench PRIVATE
  KESTREL_BENCH_LAUNCHER="Z:${vmBinary}/bench/bench.exe"
  KESTREL_BENCH_JVM="${vmBench_JVM}"
  KESTREL_BENCH_CLASSES="${vmBench_CLASSES}"
  KESTREL_BENCH_CLASS="${vmClassPrefix}.Bench")
add_dependencies(kestrel_vm_start_bench vm_bench kestrel_standin_jvm)
set_target_properties(kestrel_vm_start_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${vmBinary})
add_executable(kestrel_vm_start_bench_gui WIN32 EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/vm_start_bench.cpp)
target_compile_definitions(kestrel_vm_start_bench_gui PRIVATE KESTREL_BENCH_GUI
  KESTREL_BENCH_JVM="${vmBench_JVM}" KESTREL_BENCH_CLASS="${vmClassPrefix}.Bench")
target_link_libraries(kestrel_vm_start_bench_gui PRIVATE kestrel_jni user32 gdi32 advapi32)
target_link_options(kestrel_vm_start_bench_gui PRIVATE -static -mwindows)
set_target_properties(kestrel_vm_start_bench_gui PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${vmBinary})
add_dependencies(kestrel_vm_start_bench kestrel_vm_start_bench_gui)

# Figures for bench/startup_bench.sh; not part of the default build: a jvm.dll
# whose JNI_CreateJavaVM notes the moment and the memory and ends the process,
# and the driver that times launchers wrapped by the script.
add_library(kestrel_startup_probe_vm SHARED EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/startup_probe_vm.cpp)
set_target_properties(kestrel_startup_probe_vm PROPERTIES
  OUTPUT_NAME jvm PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${vmBinary}/startup-probe)
target_compile_definitions(kestrel_startup_probe_vm PRIVATE _JNI_IMPLEMENTATION_)
target_link_libraries(kestrel_startup_probe_vm PRIVATE kestrel_jni psapi)
target_link_options(kestrel_startup_probe_vm PRIVATE -static -Wl,--kill-at)
add_executable(kestrel_startup_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/startup_bench.cpp)
target_link_options(kestrel_startup_bench PRIVATE -static)
set_target_properties(kestrel_startup_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${vmBinary})
add_dependencies(kestrel_startup_bench kestrel_startup_probe_vm)
