# invokeMain against the stand-in jvm.dll, in-process: one VM per test
# process, as ctest runs every test on its own.
include(${CMAKE_SOURCE_DIR}/tests/standin-jvm/standin_jar.cmake)
set(invokeClasses ${CMAKE_CURRENT_BINARY_DIR}/invoke-classes)
file(WRITE ${invokeClasses}/com/example/Report.class [=[
standin-class com/example/Report
thread-name
args
property user.dir
properties kestrel.
err to the error stream
]=])
file(WRITE ${invokeClasses}/com/example/Service.class [=[
standin-class com/example/Service
if-arg 0 stop
  wait started 30000
  thread-name
  signal stop
  return
end
thread-name
out started
signal started
wait stop 30000
out stopped
]=])
set(invokeJar ${CMAKE_CURRENT_BINARY_DIR}/invoke-app.jar)
kestrel_standin_jar(${invokeJar} ${invokeClasses})
add_custom_target(kestrel_invoke_app_jar DEPENDS ${invokeJar})

add_executable(kestrel_invoke_tests ${CMAKE_CURRENT_LIST_DIR}/invoke_standin_test.cpp)
target_link_libraries(kestrel_invoke_tests PRIVATE kestrel_invoke gtest_main)
target_link_options(kestrel_invoke_tests PRIVATE -static)
string(REPLACE "/" "\\\\" invokeJarWindows "Z:${invokeJar}")
target_compile_definitions(kestrel_invoke_tests PRIVATE
  KESTREL_INVOKE_JAR="${invokeJarWindows}" KESTREL_STANDIN_DLL="$<TARGET_FILE_NAME:kestrel_standin_jvm>"
  KESTREL_STANDIN_DIR="$<TARGET_FILE_DIR:kestrel_standin_jvm>")
add_dependencies(kestrel_invoke_tests kestrel_standin_jvm kestrel_invoke_app_jar)
kestrel_wine_tests(kestrel_invoke_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)

# Figures for bench/output_pipe_bench.sh; not part of the default build.
add_executable(kestrel_output_pipe_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/output_pipe_bench.cpp)
target_link_libraries(kestrel_output_pipe_bench PRIVATE kestrel_invoke)
target_link_options(kestrel_output_pipe_bench PRIVATE -static -Wl,--wrap=malloc)
