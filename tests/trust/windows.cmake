# The kind of start and the per-machine folder, under Wine: a privileged test
# program (Wine's elevated token), and a probe that says what kind of start it
# is when started with either half of the token.
set(trustTestDir ${CMAKE_CURRENT_LIST_DIR})
add_executable(kestrel_trust_probe ${trustTestDir}/trust_probe.cpp)
target_link_libraries(kestrel_trust_probe PRIVATE kestrel_trust)
target_link_options(kestrel_trust_probe PRIVATE -static)

add_executable(kestrel_trust_tests ${trustTestDir}/trust_test.cpp)
target_link_libraries(kestrel_trust_tests PRIVATE kestrel_trust kestrel_launcher kestrel_probe gtest_main)
target_link_options(kestrel_trust_tests PRIVATE -static)
target_compile_definitions(kestrel_trust_tests PRIVATE
  KESTREL_TRUST_PROBE="$<TARGET_FILE:kestrel_trust_probe>")
add_dependencies(kestrel_trust_tests kestrel_trust_probe)
kestrel_privileged_tests(kestrel_trust_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
  PROPERTIES RESOURCE_LOCK kestrel_trust_folder)
