# kestrel-wrap's own tests, natively under the sanitizers: the PE reader and
# writer, the resources it builds, the description and its errors, and the
# command line.
add_executable(kestrel_wrap_tests
  ${CMAKE_CURRENT_LIST_DIR}/pe_image_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resource_builders_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/description_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jar_manifest_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_info_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wrap_tool_test.cpp)
target_link_libraries(kestrel_wrap_tests PRIVATE kestrel_wrap_core GTest::gtest_main)
target_include_directories(kestrel_wrap_tests SYSTEM PRIVATE ${KESTREL_ZLIB_INCLUDE})
gtest_discover_tests(kestrel_wrap_tests DISCOVERY_MODE PRE_TEST)

add_test(NAME kestrel_wrap_command_line
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/command_line_test.sh $<TARGET_FILE:kestrel-wrap>)
