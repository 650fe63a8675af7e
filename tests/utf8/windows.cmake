# The Windows side of the multibyte text rules in a process that runs in the
# UTF-8 code page, as a launcher wrapped with unicode = true does: the test
# binary's manifest asks for it. Its string table holds texts whose UTF-8 form
# ends just past the first buffer that loading a configuration string tries.
set(utf8Rc ${CMAKE_CURRENT_BINARY_DIR}/utf8.rc)
set(utf8RcText "#pragma code_page(65001)\n1 24 \"${CMAKE_CURRENT_LIST_DIR}/utf8.manifest\"\nSTRINGTABLE\nBEGIN\n")
foreach(id 1600 1616 1632 1648)
  math(EXPR length "${id} / 16 - 80")  # 20, 21, 22, 23: plus 1000 below
  string(REPEAT "x" 1000 prefix)
  string(REPEAT "y" ${length} rest)
  string(APPEND utf8RcText "    ${id} \"${prefix}${rest}日本😀\"\n")
endforeach()
string(APPEND utf8RcText "END\n")
file(CONFIGURE OUTPUT ${utf8Rc} CONTENT "${utf8RcText}" @ONLY)
add_executable(kestrel_utf8_tests ${CMAKE_CURRENT_LIST_DIR}/utf8_code_page_test.cpp ${utf8Rc})
set_property(SOURCE ${utf8Rc} APPEND PROPERTY OBJECT_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/utf8.manifest)
target_link_libraries(kestrel_utf8_tests PRIVATE kestrel_service gtest_main)
target_link_options(kestrel_utf8_tests PRIVATE -static)
# The runtime search test rewrites the Java runtime keys of the shared prefix.
kestrel_wine_tests(kestrel_utf8_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                   PROPERTIES RESOURCE_LOCK kestrel_java_registry)
