# kestrel-wrap, read back by the Windows loader: the native tool wraps this
# tree's kestrel.exe, and a test program loads the result under Wine.
include(${CMAKE_CURRENT_LIST_DIR}/KestrelWrapFixture.cmake)

set(wrapFixtures ${CMAKE_CURRENT_LIST_DIR}/fixtures)
string(REPEAT "arg0 arg1 arg2 arg3 arg4 arg5 arg6 arg7 arg8 arg9 " 30 longArguments)
kestrel_wrap_fixture(kestrel_wrapped_fixture kestrel ${wrapFixtures}/loader.ini
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/wrap/wrapped.exe
  FLAGS "--app-arguments=${longArguments}"
  DEPENDS ${wrapFixtures}/first.jar ${wrapFixtures}/second.jar ${wrapFixtures}/app.ico ${wrapFixtures}/splash.bmp)

# Flags alone, no description file.
# Its launch runs the stand-in VM, whose main returns at once.
include(${CMAKE_SOURCE_DIR}/tests/standin-jvm/standin_fixture.cmake)
kestrel_standin_settings(standin org.kestrel.wraptest.Main)
kestrel_wrap_fixture(kestrel_wrapped_multiple kestrel ""
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/wrap/multiple.exe
  FLAGS --main-class=org.kestrel.wraptest.Main --allow-multiple-instances=true
        --jvm-paths=${standin_JVM} --jre-search-order=0 --class-path=${standin_CLASSES})
add_dependencies(kestrel_wrapped_multiple kestrel_standin_jvm)

add_executable(kestrel_wrap_loader_tests ${CMAKE_CURRENT_LIST_DIR}/wrap_loader_test.cpp)
target_link_libraries(kestrel_wrap_loader_tests PRIVATE kestrel_config kestrel_probe gtest_main version)
target_link_options(kestrel_wrap_loader_tests PRIVATE -static)
target_compile_definitions(kestrel_wrap_loader_tests PRIVATE
  WRAPPED_EXE="${CMAKE_CURRENT_BINARY_DIR}/wrap/wrapped.exe"
  MULTIPLE_EXE="${CMAKE_CURRENT_BINARY_DIR}/wrap/multiple.exe"
  BARE_EXE="$<TARGET_FILE:kestrel>"
  FIXTURE_DIR="${wrapFixtures}")
add_dependencies(kestrel_wrap_loader_tests kestrel_wrapped_fixture kestrel_wrapped_multiple)
kestrel_wine_tests(kestrel_wrap_loader_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)

# The native tool reads the real launcher image back.
add_test(NAME kestrel_wrap_print_config
         COMMAND ${KESTREL_WRAP_TOOL} --print-config ${CMAKE_CURRENT_BINARY_DIR}/wrap/wrapped.exe)
set_tests_properties(kestrel_wrap_print_config PROPERTIES PASS_REGULAR_EXPRESSION
  "main-class = org\\.kestrel\\.wraptest\\.Main\n.*min-java-version = 0x00010008\n.*product-name = Wrap Test\n.*# JAR files carried \\(2\\):\n#   \\\\first\\.jar  18 bytes  [0-9-]+ [0-9:.]+ UTC\n#   \\\\second\\.jar  5000 bytes .*# icon: 3 images\n# splash: 64 x 32 bitmap\n# manifest: present")

# A JAR rebuilt with new bytes of the same size and time, wrapped again, is
# extracted again at the next start.
kestrel_standin_settings(rewrapStandin org.kestrel.wraptest.${CMAKE_SYSTEM_PROCESSOR}.Rewrap)
if(KESTREL_WINE_RUNS)
  add_test(NAME kestrel_wrap_rewrapped_jar_is_extracted
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/rewrap_test.sh ${KESTREL_RIG} ${KESTREL_RIG_DIR} ${KESTREL_WRAP_TOOL}
                   $<TARGET_FILE:kestrel> ${CMAKE_CURRENT_BINARY_DIR}/rewrap ${rewrapStandin_JVM}
                   ${rewrapStandin_CLASSES} org.kestrel.wraptest.${CMAKE_SYSTEM_PROCESSOR}.Rewrap)
  set_tests_properties(kestrel_wrap_rewrapped_jar_is_extracted PROPERTIES TIMEOUT 180)
else()
  kestrel_wine_not_run(kestrel_wrap_rewrapped_jar_is_extracted)
endif()

# The Windows kestrel-wrap (built in the 64-bit tree only) with paths that
# hold é and 日本 or run past 260 characters.
if(TARGET kestrel-wrap)
  add_executable(kestrel_wrap_paths_tests ${CMAKE_CURRENT_LIST_DIR}/wrap_paths_test.cpp)
  target_link_libraries(kestrel_wrap_paths_tests PRIVATE gtest_main)
  target_link_options(kestrel_wrap_paths_tests PRIVATE -static)
  target_compile_definitions(kestrel_wrap_paths_tests PRIVATE
    KESTREL_WRAP_EXE="$<TARGET_FILE:kestrel-wrap>"
    BARE_EXE="$<TARGET_FILE:kestrel>"
    FIXTURE_DIR="${wrapFixtures}"
    WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}/wrap-paths")
  add_dependencies(kestrel_wrap_paths_tests kestrel-wrap kestrel)
  # The cases share one work folder and its output file.
  kestrel_wine_tests(kestrel_wrap_paths_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                     PROPERTIES RESOURCE_LOCK kestrel_wrap_paths_tests)
endif()
