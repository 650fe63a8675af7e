# The libFuzzer harnesses (tests/fuzz/CMakeLists.txt), built with clang as a
# project of their own beside this tree, and run for a few seconds each over
# their seed corpus as the tests fuzz.NAME. scripts/fuzz.sh runs them long.
find_program(KESTREL_CLANGXX NAMES clang++ clang++-14)
if(NOT KESTREL_CLANGXX)
  message(WARNING "No clang++: the fuzz harnesses are left out (scripts/setup.sh installs clang)")
  return()
endif()
include(ExternalProject)
set(fuzzBinary ${CMAKE_BINARY_DIR}/fuzz)
ExternalProject_Add(kestrel_fuzzers
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
  BINARY_DIR ${fuzzBinary}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${KESTREL_CLANGXX} -DCMAKE_BUILD_TYPE=Debug
             -DKESTREL_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DKESTREL_SCRAMBLE_KEY=${KESTREL_SCRAMBLE_KEY}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)

set(KESTREL_FUZZ_SECONDS 5 CACHE STRING "How long each fuzz.NAME test runs")
foreach(name split_arguments expand_variables archive_reader java_version pe_image description multibyte_text
             runtime_reader hand_over_message jar_manifest module_info)
  add_test(NAME fuzz.${name}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_fuzzer.sh ${fuzzBinary}/fuzz_${name}
                   ${CMAKE_CURRENT_LIST_DIR}/corpus/${name} ${CMAKE_CURRENT_BINARY_DIR}/fuzz-work/${name}
                   ${KESTREL_FUZZ_SECONDS})
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 120)
endforeach()
