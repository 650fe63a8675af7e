# The include graph between subsystem folders, checked against its table.
add_test(NAME layers.IncludesPointDown COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_layers.sh ${CMAKE_SOURCE_DIR})
