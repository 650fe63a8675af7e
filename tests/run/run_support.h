#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Runs the fixtures of this area (fixtures/NAME/NAME.exe) to their end and
// collects what they left: the application's output, which every fixture
// writes to the file named by KESTREL_RUN_LOG, and the stand-in VM's trace of
// what the launcher asked of it. Every wait is bounded.
namespace run {

struct Launch {
    DWORD exitCode = STILL_ACTIVE; // the full 32-bit code
    std::string log;               // the application's output file
    std::string trace;             // the VM's trace, one event a line
    std::string drawn;             // what windows drew while dialog 101 was up, one text a line
    std::string details;           // the details box of dialog 101
    std::vector<std::string> boxes; // the texts of the boxes launchClosingBoxes closed
};

// Starts program with arguments in directory (the launch directory) and waits
// for its end. Its output file and trace are fresh files of a new directory.
Launch launch(const std::string& program, const std::string& arguments, const std::string& directory);

// The same, with every box the program shows read and closed with OK as it
// appears.
Launch launchClosingBoxes(const std::string& program, const std::string& arguments, const std::string& directory);

// The same from a Linux shell, with Wine's trace of the texts that windows
// draw (drawn). A launch untilDialog ends with dialog 101: its details are
// read once it has been painted, then OK is pressed. Otherwise the exit code
// is the one a shell sees, modulo 256.
Launch launchFromShell(const std::string& program, const std::string& arguments, const std::string& directory,
                       bool untilDialog);

// The lines of text (LF or CR LF ends) that start with prefix.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix);

} // namespace run
