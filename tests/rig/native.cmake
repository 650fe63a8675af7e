# The rig's answer to whether this machine runs 32-bit programs.
add_test(NAME rig.Probe32Bit COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/probe_test.sh ${CMAKE_CURRENT_LIST_DIR}/wine-rig.sh)
