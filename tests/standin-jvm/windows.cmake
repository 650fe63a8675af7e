# A stand-in jvm.dll for the tests, and the tests that hold it to the JNI
# behaviour the launcher relies on. Later tests point the launcher at
# $<TARGET_FILE:kestrel_standin_jvm> (tests/standin-jvm/jvm.dll in this tree).
set(standinDir ${CMAKE_CURRENT_LIST_DIR})
set(standinOutput ${CMAKE_BINARY_DIR}/tests/standin-jvm)

add_library(kestrel_standin_jvm SHARED
  ${standinDir}/vm.cpp ${standinDir}/env_table.cpp ${standinDir}/objects.cpp
  ${standinDir}/class_path.cpp ${standinDir}/script.cpp ${standinDir}/launcher_helper.cpp)
set_target_properties(kestrel_standin_jvm PROPERTIES
  OUTPUT_NAME jvm PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${standinOutput})
target_compile_definitions(kestrel_standin_jvm PRIVATE _JNI_IMPLEMENTATION_ WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(kestrel_standin_jvm PRIVATE kestrel_jni)
# Plain export names on i686 too, where __stdcall decorates them.
target_link_options(kestrel_standin_jvm PRIVATE -static -Wl,--kill-at)

include(${standinDir}/standin_jar.cmake)
set(sampleClasses ${CMAKE_CURRENT_BINARY_DIR}/standin-sample)
file(WRITE ${sampleClasses}/com/example/Sample.class
     "standin-class com/example/Sample\nout from a jar made by the jar tool\n")
kestrel_standin_jar(${standinOutput}/standin-sample.jar ${sampleClasses})
add_custom_target(kestrel_standin_sample_jar DEPENDS ${standinOutput}/standin-sample.jar)

add_executable(kestrel_standin_jvm_tests ${standinDir}/standin_jvm_test.cpp)
set_target_properties(kestrel_standin_jvm_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${standinOutput})
target_compile_definitions(kestrel_standin_jvm_tests PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(kestrel_standin_jvm_tests PRIVATE kestrel_jni gtest)
target_link_options(kestrel_standin_jvm_tests PRIVATE -static)
add_dependencies(kestrel_standin_jvm_tests kestrel_standin_jvm kestrel_standin_sample_jar)
kestrel_wine_tests(kestrel_standin_jvm_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)

add_test(NAME standin_jvm_exports
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${KESTREL_OBJDUMP} -DDLL=$<TARGET_FILE:kestrel_standin_jvm>
          -P ${standinDir}/check_exports.cmake)
