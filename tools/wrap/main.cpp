/*
 * Entry point of the wrapping tool: it handles --help, --version and --print-config itself and
 * otherwise builds a Description and hands it to wrapExecutable. In wrapCommand the command line
 * is split first, the description file is read next, the source date is settled, and only then are
 * flags applied, so that flags win over the file. Each failure is recorded through wrapFail and
 * printed once by runTool; exit status 2 comes from the command line, the source date, flags and
 * the launcher choice, and 1 from the description file, the wrapping and --print-config. On
 * Windows the UTF-16 arguments become UTF-8 before anything else sees them.
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "tools/wrap/bare_launcher.h"
#include "tools/wrap/description.h"
#include "tools/wrap/file_io.h"
#include "tools/wrap/source_date.h"
#include "tools/wrap/text_encoding.h"
#include "tools/wrap/wrap_error.h"
#include "tools/wrap/wrap_tool.h"

namespace {

void printHelp() {
    std::printf(
        "Usage: kestrel-wrap [DESCRIPTION.ini] [--KEY=VALUE | --KEY VALUE]...\n"
        "       kestrel-wrap --print-config EXE\n"
        "       kestrel-wrap --help | --version\n\n"
        "Turns the bare kestrel.exe into an application's executable: its configuration,\n"
        "JAR files, icon, splash bitmap, version resource and manifest.\n"
        "Every key of the description file is also a flag; flags win over the file.\n"
        "Paths in the file are relative to the file; --jar flags replace the file's jars.\n"
        "A configuration key that is not given keeps the input executable's value.\n"
        "--stats prints the time taken and the peak memory after wrapping.\n"
        "--source-date-epoch SECONDS (or the variable SOURCE_DATE_EPOCH) stores every JAR\n"
        "with that time instead of its own, so that the same inputs give the same bytes;\n"
        "the fraction of a second still changes with the JAR's content.\n\n"
        "Keys:\n");
    for (const KeyInfo& key : descriptionKeys()) {
        // Message keys also show their string-table id.
        if (key.kind == KeyKind::message) {
            std::printf("  %-33s message %d: %s\n", key.name, key.id, key.help);
        } else {
            std::printf("  %-33s %s\n", key.name, key.help);
        }
    }
}

struct Flag {
    std::string key;
    std::string value;
};

// Splits the command line into the description file and the flags; false
// (reported) on a flag without a value or a second description.
bool readCommandLine(int argc, char** argv, std::string* descriptionPath, std::vector<Flag>* flags, bool* stats) {
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // Taken before flag parsing, so --stats never consumes a value.
        if (argument == "--stats") {
            *stats = true;
            continue;
        }
        // Any argument not starting with "--", a single-dash one too, is taken as the description
        // file.
        if (argument.compare(0, 2, "--") != 0) {
            if (!descriptionPath->empty()) return wrapFail(argument + ": only one description file may be given");
            *descriptionPath = argument;
            continue;
        }
        size_t equals = argument.find('=');
        Flag flag;
        if (equals != std::string::npos) {
            // Splits at the first '=': "--x=a=b" gives key "x" and value "a=b".
            flag.key = argument.substr(2, equals - 2);
            flag.value = argument.substr(equals + 1);
        } else {
            flag.key = argument.substr(2);
            if (i + 1 >= argc) return wrapFail(argument + ": missing value");
            // The next argument is taken as the value even if it starts with "--".
            flag.value = argv[++i];
        }
        flags->push_back(flag);
    }
    return true;
}

const char* const sourceDateFlag = "source-date-epoch";

// The flag wins over the variable; an empty variable counts as unset.
bool readSourceDate(const std::vector<Flag>& flags, Description* description) {
    const char* variable = std::getenv("SOURCE_DATE_EPOCH");
    std::string text = variable != nullptr ? variable : "";
    bool fromFlag = false;
    for (const Flag& flag : flags) {
        // Every matching flag overwrites the text, so the last --source-date-epoch wins.
        if (flag.key != sourceDateFlag) continue;
        text = flag.value;
        fromFlag = true;
    }
    // Without a flag or a non-empty variable fixedTime stays false; an empty flag value still goes
    // on to be parsed.
    if (!fromFlag && text.empty()) return true;
    std::string source = fromFlag ? std::string("--") + sourceDateFlag : "SOURCE_DATE_EPOCH";
    description->fixedTime = true;
    return parseSourceDateEpoch(text, source, &description->fixedFiletime);
}

long peakMemoryKilobytes() {
#ifdef _WIN32
    return -1;
#else
    struct rusage usage;
    // On Linux ru_maxrss is in KiB; on failure, as on Windows, -1 is printed as it is.
    return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : -1;
#endif
}

int wrapCommand(int argc, char** argv) {
    auto start = std::chrono::steady_clock::now();
    std::string descriptionPath;
    std::vector<Flag> flags;
    bool stats = false;
    Description description;
    if (!readCommandLine(argc, argv, &descriptionPath, &flags, &stats)) return 2;
    // The file is read before any flag is applied, so each flag can override what it set.
    if (!descriptionPath.empty() && !readDescriptionFile(descriptionPath, &description)) return 1;
    if (!readSourceDate(flags, &description)) return 2;
    bool firstJar = true;
    for (const Flag& flag : flags) {
        // Already taken by readSourceDate.
        if (flag.key == sourceDateFlag) continue;
        if (!applyFlag(flag.key, flag.value, firstJar, &description)) return 2;
        // Only the first --jar flag is applied with firstJar true; every later one is applied
        // after it with false.
        if (flag.key == "jar") firstJar = false;
    }
    // Gets the directory holding this executable, or an empty text when the system does not say.
    if (!chooseBareLauncher(programDirectory(), &description)) return 2;
    WrapSummary summary;
    if (!wrapExecutable(description, &summary)) return 1;
    // Notes go to standard error, and only after wrapping succeeded.
    for (const std::string& note : summary.notes) std::fprintf(stderr, "kestrel-wrap: %s\n", note.c_str());
    if (stats) {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("jars: %zu (%llu bytes in the archive)\noutput: %llu bytes\ntime: %.3f s\npeak memory: %ld KiB\n",
                    summary.archiveEntries, static_cast<unsigned long long>(summary.archiveBytes),
                    static_cast<unsigned long long>(summary.outputBytes), seconds, peakMemoryKilobytes());
    }
    return 0;
}

int runTool(int argc, char** argv) {
    // --help and --version count only as the sole argument; with others they reach wrapCommand as
    // flags needing values.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        printHelp();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("kestrel-wrap %s\n", KESTREL_VERSION_TEXT);
        return 0;
    }
    int status = 0;
    if (argc >= 2 && std::strcmp(argv[1], "--print-config") == 0) {
        std::string text;
        if (argc != 3) {
            wrapFail("--print-config: give exactly one executable");
            status = 2;
        } else if (printConfiguration(argv[2], &text)) {
            std::fputs(text.c_str(), stdout);
        } else {
            status = 1;
        }
    } else {
        status = wrapCommand(argc, argv);
    }
    // The one place an error is printed, for every path that returns a non-zero status.
    if (status != 0) std::fprintf(stderr, "kestrel-wrap: %s\n", wrapErrorText().c_str());
    return status;
}

} // namespace

#ifdef _WIN32
// Windows hands the arguments over in UTF-16: taken so, every character of a
// path survives whatever the system's code page, and the tool goes on in
// UTF-8, as its description files are.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> texts;
    // The converted texts stay alive in texts for the whole run, since the pointers below point
    // into them.
    for (int i = 0; i < argc; ++i) texts.push_back(utf16ToUtf8(std::u16string(argv[i], argv[i] + wcslen(argv[i]))));
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(&text[0]);
    // A null pointer ends the list, as argv does.
    pointers.push_back(nullptr);
    return runTool(argc, pointers.data());
}
#else
int main(int argc, char** argv) {
    return runTool(argc, argv);
}
#endif
