// Archive extraction figures under Wine (no assertions): the warm start's
// up-to-date check, and cold extraction against CopyFileA of the same bytes.
// With the argument "warm-100mb", only the warm extraction step of 100 MB of
// JARs, for the kind of start this process is: an ordinary one checks size
// and time, a privileged one compares every byte and holds the files.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/extract.h"
#include "config/config_store.h"
#include "config/config_values.h"
#include "config/launcher_config.h"
#include "trust/start_kind_win.h"
#include "bench/bench_median.h"

namespace {

struct Sample {
    std::string name;
    int32_t size;
};

double nowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return value;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

std::vector<unsigned char> buildArchive(const std::vector<Sample>& samples) {
    size_t size = 4;
    for (const Sample& sample : samples) size += archiveEntrySize(sample.name.c_str(), sample.size);
    std::vector<unsigned char> data(size);
    unsigned char* out = writeArchiveCount(data.data(), static_cast<int32_t>(samples.size()));
    std::vector<unsigned char> content;
    for (const Sample& sample : samples) {
        content.resize(static_cast<size_t>(sample.size));
        for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<unsigned char>(i * 31 + sample.name.size());
        out = writeArchiveEntry(out, sample.name.c_str(), 0x01D9A1B289ABCDEFull, content.data(), sample.size);
    }
    return data;
}

std::string directoryOf(const char* name) {
    char temp[MAX_PATH + 1] = "";
    GetTempPathA(sizeof temp, temp);
    return std::string(temp) + name;
}

void removeFiles(const std::string& directory, const std::vector<Sample>& samples) {
    for (const Sample& sample : samples) DeleteFileA((directory + sample.name).c_str());
}

void extract(const std::vector<unsigned char>& archive) {
    replaceConfigText(&launcherConfig.classPath, "");
    extractArchiveImage(archive.data(), archive.size());
}

void warmCheck(const char* label, const std::vector<Sample>& samples) {
    std::vector<unsigned char> archive = buildArchive(samples);
    replaceConfigText(&launcherConfig.scrambledMainClass, "KestrelBenchWarm");
    extract(archive);
    std::vector<double> times;
    for (int run = 0; run < 30; ++run) {
        double start = nowMs();
        extract(archive);
        times.push_back(nowMs() - start);
    }
    printf("warm up-to-date check, %s: median %.2f ms, best %.2f ms (30 runs)\n", label, bench::median(times),
           *std::min_element(times.begin(), times.end()));
    removeFiles(directoryOf("KestrelBenchWarm"), samples);
    RemoveDirectoryA(directoryOf("KestrelBenchWarm").c_str());
}

void coldExtraction(const std::vector<Sample>& samples) {
    std::vector<unsigned char> archive = buildArchive(samples);
    double bytes = 0;
    for (const Sample& sample : samples) bytes += sample.size;
    std::string source = directoryOf("KestrelBenchCold");
    std::string copy = directoryOf("KestrelBenchCopy");
    replaceConfigText(&launcherConfig.scrambledMainClass, "KestrelBenchCold");
    CreateDirectoryA(copy.c_str(), nullptr);
    std::vector<double> extractTimes;
    std::vector<double> copyTimes;
    for (int run = 0; run < 9; ++run) {
        removeFiles(source, samples);
        double start = nowMs();
        extract(archive);
        extractTimes.push_back(nowMs() - start);

        removeFiles(copy, samples);
        start = nowMs();
        for (const Sample& sample : samples) CopyFileA((source + sample.name).c_str(), (copy + sample.name).c_str(), FALSE);
        copyTimes.push_back(nowMs() - start);
    }
    double extractMs = bench::median(extractTimes);
    double copyMs = bench::median(copyTimes);
    printf("cold extraction, %zu entries, %.0f bytes: median %.2f ms (%.0f MB/s)\n", samples.size(), bytes, extractMs,
           bytes / extractMs / 1000.0);
    printf("CopyFileA of the same files:        median %.2f ms (%.0f MB/s)\n", copyMs, bytes / copyMs / 1000.0);
    printf("cold extraction throughput / copy throughput: %.2f (9 runs each)\n", copyMs / extractMs);
    removeFiles(source, samples);
    removeFiles(copy, samples);
    RemoveDirectoryA(source.c_str());
    RemoveDirectoryA(copy.c_str());
}

// The warm extraction step of a start that carries 100 MB in 20 JARs. A
// privileged start keeps its files open until it ends, so the runs here add
// to what it holds; the files stay for the script to remove.
void warmHundredMegabytes() {
    std::vector<Sample> samples;
    for (int i = 0; i < 20; ++i) samples.push_back({"\\bulk-" + std::to_string(i) + ".jar", 5 * 1024 * 1024});
    std::vector<unsigned char> archive = buildArchive(samples);
    replaceConfigText(&launcherConfig.scrambledMainClass, "KestrelBenchWarm100");
    extract(archive);
    std::vector<double> times;
    for (int run = 0; run < 10; ++run) {
        double start = nowMs();
        extract(archive);
        times.push_back(nowMs() - start);
    }
    printf("warm extraction step, 100 MB in 20 JARs, %s start: median %.2f ms, best %.2f ms (10 runs)\n",
           privilegedStart() ? "privileged" : "ordinary", bench::median(times),
           *std::min_element(times.begin(), times.end()));
    if (!privilegedStart()) {
        removeFiles(directoryOf("KestrelBenchWarm100"), samples);
        RemoveDirectoryA(directoryOf("KestrelBenchWarm100").c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    launcherConfig.messages[(fileAccessMessage - firstMessageId) / 16] = loadConfigString(nullptr, fileAccessMessage);
    launcherConfig.messages[(fileWriteMessage - firstMessageId) / 16] = loadConfigString(nullptr, fileWriteMessage);
    launcherConfig.extractLocation = 2;
    replaceConfigText(&launcherConfig.applicationId, "");
    if (argc == 2 && strcmp(argv[1], "warm-100mb") == 0) {
        warmHundredMegabytes();
        return 0;
    }

    // Five entries of 3,707,686 bytes in all, as a typical desktop application carries.
    std::vector<Sample> five = {{"\\KLV.jar", 412345},
                                {"\\derby.jar", 2458912},
                                {"\\mysql-connector-java-5.1.11-bin.jar", 703612},
                                {"\\swing-layout-1.0.4.jar", 121567},
                                {"\\WinRegistry-4.4.jar", 11250}};
    std::vector<Sample> many;
    for (int i = 0; i < 200; ++i) many.push_back({"\\library-" + std::to_string(i) + ".jar", 8192});

    warmCheck("5 entries, 3.7 MB", five);
    warmCheck("200 entries of 8 KB", many);
    coldExtraction(five);
    return 0;
}
