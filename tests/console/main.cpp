/*
 * Acts as the console child when argv[1] is its switch; otherwise runs every Google test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "console_child.h"

int main(int argc, char** argv) {
    if (argc >= 3 && strcmp(argv[1], consoleChildSwitch) == 0) return runConsoleChild(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
