# Runtime discovery and class path assembly under Wine, against real registry
# keys and directory trees that the tests write themselves.
set(discoveryTestDir ${CMAKE_CURRENT_LIST_DIR})

# A directory tree with links back up the tree; Wine follows Unix symbolic
# links to directories as a Windows program would follow junctions.
set(loopTree ${CMAKE_CURRENT_BINARY_DIR}/discovery-loop-tree)
file(MAKE_DIRECTORY ${loopTree}/lib/sub/deep ${loopTree}/lib2)
file(TOUCH ${loopTree}/lib/a.jar ${loopTree}/lib/sub/b.zip ${loopTree}/lib2/own.jar)
file(CREATE_LINK . ${loopTree}/lib/self SYMBOLIC)
file(CREATE_LINK .. ${loopTree}/lib/sub/up SYMBOLIC)
file(CREATE_LINK .. ${loopTree}/lib/sub/deep/mid SYMBOLIC)
file(CREATE_LINK ../lib/sub ${loopTree}/lib2/other SYMBOLIC)
string(REPLACE "/" "\\\\" loopTreeWindows "Z:${loopTree}")

add_executable(kestrel_discovery_tests
  ${discoveryTestDir}/discovery_registry_test.cpp
  ${discoveryTestDir}/class_path_scan_test.cpp
  ${discoveryTestDir}/installer_discovery_test.cpp
  ${discoveryTestDir}/working_directory_test.cpp)
target_link_libraries(kestrel_discovery_tests PRIVATE kestrel_jvm kestrel_probe gtest_main)
target_link_options(kestrel_discovery_tests PRIVATE -static)
target_compile_definitions(kestrel_discovery_tests PRIVATE "KESTREL_LOOP_TREE=\"${loopTreeWindows}\""
  KESTREL_DEFAULT_SEARCH="Z:${CMAKE_BINARY_DIR}/tests/vm/fixtures/default_search/default_search.exe"
  KESTREL_STANDIN_JVM="Z:${CMAKE_BINARY_DIR}/tests/standin-jvm/jvm.dll")
add_dependencies(kestrel_discovery_tests vm_default_search kestrel_standin_jvm)
# The runtime search tests rewrite the Java runtime keys of HKEY_LOCAL_MACHINE
# in the shared prefix: every test that touches them takes this lock.
kestrel_wine_tests(kestrel_discovery_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                   TEST_FILTER "Discovery.*:ReadRegistryString.*:InstallerDiscovery.*"
                   PROPERTIES RESOURCE_LOCK kestrel_java_registry)
kestrel_wine_tests(kestrel_discovery_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                   TEST_FILTER "-Discovery.*:ReadRegistryString.*:InstallerDiscovery.*")

# The search in a privileged start; a link beside the file it names, for the
# diagnostics file. It rewrites the same keys, and the machine's environment.
set(privilegedLinks ${CMAKE_CURRENT_BINARY_DIR}/privileged-links)
file(WRITE ${privilegedLinks}/victim.txt "victim\n")
file(CREATE_LINK victim.txt ${privilegedLinks}/link.txt SYMBOLIC)
file(MAKE_DIRECTORY ${privilegedLinks}/real)
file(CREATE_LINK real ${privilegedLinks}/linked SYMBOLIC)
add_executable(kestrel_privileged_discovery_tests ${discoveryTestDir}/privileged_discovery_test.cpp)
target_link_libraries(kestrel_privileged_discovery_tests PRIVATE kestrel_jvm kestrel_probe gtest_main)
target_link_options(kestrel_privileged_discovery_tests PRIVATE -static)
target_compile_definitions(kestrel_privileged_discovery_tests PRIVATE
  KESTREL_PRIVILEGED_VICTIM="Z:${privilegedLinks}/victim.txt" KESTREL_PRIVILEGED_LINK="Z:${privilegedLinks}/link.txt"
  KESTREL_PRIVILEGED_LINKED="Z:${privilegedLinks}/linked" KESTREL_PRIVILEGED_REAL="Z:${privilegedLinks}/real")
kestrel_privileged_tests(kestrel_privileged_discovery_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         PROPERTIES RESOURCE_LOCK kestrel_java_registry)

# Figures for bench/discovery_bench.sh; not part of the default build.
add_executable(kestrel_discovery_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/discovery_bench.cpp)
target_link_libraries(kestrel_discovery_bench PRIVATE kestrel_jvm)
target_link_options(kestrel_discovery_bench PRIVATE -static)

# A class-path folder with a folder below it that can't be read: the launch
# passes over it and names it in the diagnostics file.
set(unreadableTree ${CMAKE_CURRENT_BINARY_DIR}/unreadable-tree)
set(unreadableClass org.kestrel.jvm.${CMAKE_SYSTEM_PROCESSOR}.Unreadable)
string(REPLACE "/" "\\\\" unreadableClasses "Z:${CMAKE_BINARY_DIR}/tests/standin-classes/${unreadableClass}")
string(REPLACE "/" "\\\\" unreadableLib "Z:${unreadableTree}/lib")
kestrel_fixture_launcher(jvm unreadable Unreadable SCRIPT "property java.class.path"
  SETTINGS "class-path=${unreadableClasses};${unreadableLib}" "stdout-mode=1" "stdout-file=%KESTREL_UNREADABLE_OUT%")
if(KESTREL_WINE_RUNS)
  add_test(NAME class_path.UnreadableFolderIsSkipped
           COMMAND bash ${discoveryTestDir}/unreadable_folder_test.sh ${KESTREL_RIG} ${KESTREL_RIG_DIR}
                   $<TARGET_FILE:jvm_unreadable> ${unreadableTree})
  set_tests_properties(class_path.UnreadableFolderIsSkipped PROPERTIES TIMEOUT 120)
else()
  kestrel_wine_not_run(class_path.UnreadableFolderIsSkipped)
endif()
