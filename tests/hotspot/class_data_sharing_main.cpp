// Class data sharing as the launcher sets it up, proved on a real HotSpot
// with a real application: the JDK's compiler (com.sun.tools.javac.Main,
// some 2,500 classes) compiling a small file in-process.
//   kestrel_hotspot_cds LIBJVM JAR WORKDIR
// runs the launcher's choice of mechanism, naming and options through a
// series of starts, each a process of its own (a VM is created once per
// process): the first creates the archive, the next uses it, a changed JAR
// makes a new one and the old one goes, a damaged or cut archive still
// starts the application. Exits 0 when everything held, 77 (skipped) when
// LIBJVM is not there.
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <jni.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cds/archive_choice.h"
#include "cds/archive_name.h"
#include "cds/archive_options.h"
#include "jvm/java_version.h"
#include "jvm/runtime_layout.h"

namespace fs = std::filesystem;

namespace {

using CreateJavaVmEntry = jint(JNICALL*)(JavaVM** vm, void** env, void* arguments);

std::string libjvmPath;
std::string jarPath;
std::string workDir;
bool failed = false;

void check(bool condition, const std::string& what) {
    if (condition) return;
    fprintf(stderr, "FAIL: %s\n", what.c_str());
    failed = true;
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// What one start found and did.
struct StartResult {
    bool ran = false;          // the application ran and the process ended normally
    std::string mechanism;
    std::string archive;       // the archive's file name in the cache folder
    bool present = false;      // it was there (and whole) before the start
    bool applicationShared = false; // the application's class came from its archive
    bool asked = false;        // the VM was told to write a new archive
    int sharedClasses = 0;          // compiler classes taken from any archive, the JDK's own included
};

struct Runtime {
    std::string home;
    std::string version;
    ArchiveMechanism mechanism = archiveNone;
};

Runtime readRuntime() {
    Runtime runtime;
    // <home>/lib/server/libjvm.so
    runtime.home = fs::path(libjvmPath).parent_path().parent_path().parent_path().string();
    std::string release = readFile(runtime.home + "/release");
    char version[64] = "";
    char variant[32] = "";
    releaseValue(release.data(), release.size(), "JAVA_VERSION", version, sizeof version);
    releaseValue(release.data(), release.size(), "JVM_VARIANT", variant, sizeof variant);
    runtime.version = version;
    JavaVersion parsed;
    const char* reason = "";
    // KESTREL_CDS_NO_JAVA_LAUNCHER: as for a runtime without bin/java.
    bool javaLauncher = fs::exists(runtime.home + "/bin/java") && getenv("KESTREL_CDS_NO_JAVA_LAUNCHER") == nullptr;
    if (parseJavaVersion(version, &parsed))
        runtime.mechanism =
            chooseArchiveMechanism(vmFamily(variant, libjvmPath.c_str()), parsed.numbers[0], javaLauncher, &reason);
    return runtime;
}

uint64_t fileTime(const struct stat& status) {
    return static_cast<uint64_t>(status.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(status.st_mtim.tv_nsec);
}

// The archive's name, as the launcher's Windows half makes it from the files
// and the VM options.
std::string archiveName(const std::string& classPath, const std::vector<std::string>& vmOptions,
                        ArchiveMechanism mechanism) {
    struct stat jar = {};
    struct stat library = {};
    stat(classPath.c_str(), &jar);
    stat(libjvmPath.c_str(), &library);
    ArchivedFile entry = {classPath.c_str(), static_cast<uint64_t>(jar.st_size), fileTime(jar)};
    Runtime runtime = readRuntime();
    std::string executable = workDir + "/app.exe";
    std::vector<const char*> options;
    for (const std::string& option : vmOptions) options.push_back(option.c_str());
    ArchiveIdentity identity = {"org.example.Compiler", executable.c_str(), libjvmPath.c_str(), runtime.version.c_str(),
                                static_cast<uint64_t>(library.st_size), fileTime(library), &entry, 1,
                                options.data(), static_cast<int>(options.size())};
    char name[160];
    if (!archiveFileName(identity, archiveExtension(mechanism), name, sizeof name)) return "";
    return name;
}

std::string archivePrefixOf(const std::string& name) { return name.substr(0, name.size() - 1 - 16 - 4); }

std::string withoutExtension(const std::string& name) { return name.substr(0, name.rfind('.')); }

double millisecondsSince(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool holdsArchiveOf(const std::string& folder, const std::string& name);

// One start, in this process: the launcher's plan, the VM, javac, the seal.
// KESTREL_CDS_OFF set: no sharing options (for bench/class_data_sharing_bench.sh).
int runStart(const std::string& folder, const std::string& resultPath) {
    auto started = std::chrono::steady_clock::now();
    Runtime runtime = readRuntime();
    if (getenv("KESTREL_CDS_OFF") != nullptr) runtime.mechanism = archiveNone;
    std::string classPath = workDir + "/lib/app.jar";
    std::string classLog = workDir + "/class-load.log";
    std::vector<std::string> texts = {"-Djava.class.path=" + classPath, "-Xlog:class+load:file=" + classLog};
    // KESTREL_CDS_VM_OPTION: one more VM option, as an INI override gives one.
    if (const char* option = getenv("KESTREL_CDS_VM_OPTION")) texts.push_back(option);
    std::string name = archiveName(classPath, texts, runtime.mechanism);
    std::string prefix = archivePrefixOf(name);
    StartResult result;
    std::string archivePath = folder + "/" + name;
    std::string kept = name;
    bool sealed = runtime.mechanism == archiveAtExit || runtime.mechanism == archiveAotCache;
    if (sealed) {
        kept.clear();
        for (const auto& file : fs::directory_iterator(folder)) {
            std::string fileName = file.path().filename().string();
            if (isWholeSealedArchive(fileName.c_str(), name.c_str(), file.file_size())) kept = fileName;
        }
        result.present = !kept.empty();
        if (result.present) archivePath = folder + "/" + kept;
    } else {
        result.present = fs::exists(archivePath);
    }
    // As the launcher: no new archive is asked for where an earlier start's
    // request is still marked (its VM could not write it).
    char askedName[200];
    askedArchiveName(name.c_str(), askedName, sizeof askedName);
    std::string asked = folder + "/" + askedName;
    if (!result.present && fs::exists(asked)) runtime.mechanism = archiveNone;
    else {
        for (const auto& file : fs::directory_iterator(folder)) {
            std::string fileName = file.path().filename().string();
            if (isStaleArchive(fileName.c_str(), prefix.c_str(), kept.c_str())) fs::remove(file.path());
        }
    }
    result.asked = runtime.mechanism != archiveNone && !result.present;
    if (result.asked) std::ofstream{asked};
    std::string writePath = folder + "/" + name + "." + std::to_string(getpid()) + ".tmp";
    ArchiveLocation location = {archivePath.c_str(), result.present, writePath.c_str(), folder.c_str(), prefix.c_str()};
    char* added[archiveOptionCapacity];
    int addedCount = archiveOptions(runtime.mechanism, location, added);

    for (int i = 0; i < addedCount; ++i) {
        texts.push_back(added[i]);
        fprintf(stderr, "option: %s\n", added[i]);
    }
    std::vector<JavaVMOption> options;
    for (std::string& text : texts) options.push_back({&text[0], nullptr});
    void* library = dlopen(libjvmPath.c_str(), RTLD_NOW | RTLD_GLOBAL);
    auto create = library != nullptr ? reinterpret_cast<CreateJavaVmEntry>(dlsym(library, "JNI_CreateJavaVM")) : nullptr;
    if (create == nullptr) return 1;
    JavaVMInitArgs initArgs = {JNI_VERSION_1_2, static_cast<jint>(options.size()), options.data(), JNI_FALSE};
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    if (create(&vm, reinterpret_cast<void**>(&env), &initArgs) != JNI_OK) return 1;

    std::string source = workDir + "/Hello.java";
    std::ofstream(source) << "public class Hello { public static void main(String[] a) { System.out.println(a.length); } }\n";
    jclass compiler = env->FindClass("com/sun/tools/javac/Main");
    jmethodID compile = compiler != nullptr ? env->GetStaticMethodID(compiler, "compile", "([Ljava/lang/String;)I") : nullptr;
    if (compile == nullptr) return 1;
    const std::string arguments[] = {"-d", workDir + "/out", source};
    jobjectArray array = env->NewObjectArray(3, env->FindClass("java/lang/String"), nullptr);
    for (int i = 0; i < 3; ++i) env->SetObjectArrayElement(array, i, env->NewStringUTF(arguments[i].c_str()));
    jint compiled = env->CallStaticIntMethod(compiler, compile, array);
    if (env->ExceptionCheck() || compiled != 0) return 1;
    // A class of the JAR, which no archive but the application's holds.
    if (env->FindClass("ContractApp") == nullptr) return 1;
    // Classes taken from an archive: "source: shared objects file", with
    // "(top)" for a dynamic one. Read before the VM ends: the child process
    // that writes an AOT cache writes the same log. The JDK's own archive holds many of the
    // compiler's classes in newer runtimes, never the application's.
    std::istringstream log(readFile(classLog));
    for (std::string line; std::getline(log, line);) {
        if (line.find("source: shared objects file") == std::string::npos) continue;
        if (line.find(" com.sun.tools.javac.") != std::string::npos) ++result.sharedClasses;
        if (line.find(" ContractApp ") != std::string::npos) result.applicationShared = true;
    }
    double mainEnded = millisecondsSince(started);
    vm->DestroyJavaVM();
    if (sealed && fs::exists(writePath)) {
        char sealedName[200];
        if (sealedArchiveName(name.c_str(), fs::file_size(writePath), sealedName, sizeof sealedName))
            fs::rename(writePath, folder + "/" + sealedName);
    }
    if (result.asked && holdsArchiveOf(folder, name)) fs::remove(asked);

    std::ofstream(resultPath) << (result.present ? 1 : 0) << (result.applicationShared ? 1 : 0) << (result.asked ? 1 : 0)
                              << " "
                              << result.sharedClasses << " " << name << " "
                              << static_cast<long>(mainEnded) << " " << static_cast<long>(millisecondsSince(started))
                              << "\n";
    return fs::exists(workDir + "/out/Hello.class") ? 0 : 1;
}

// Starts a process that runs one start, with vmOption among its VM options
// when given, and a limit on the size of the files it writes (standing in
// for a full disk) when fileLimit is; its result. mustRun: the start has to
// end normally (else either way will do).
StartResult start(const std::string& self, const std::string& label, const char* vmOption = nullptr,
                  rlim_t fileLimit = 0, bool mustRun = true) {
    std::string resultPath = workDir + "/result-" + label;
    fs::remove(resultPath);
    fs::remove_all(workDir + "/out");
    pid_t child = fork();
    if (child == 0) {
        if (vmOption != nullptr) setenv("KESTREL_CDS_VM_OPTION", vmOption, 1);
        struct rlimit limit = {fileLimit, fileLimit};
        if (fileLimit != 0) setrlimit(RLIMIT_FSIZE, &limit);
        execl(self.c_str(), self.c_str(), libjvmPath.c_str(), jarPath.c_str(), workDir.c_str(), "start",
              resultPath.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    StartResult result;
    result.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::istringstream text(readFile(resultPath));
    std::string flags;
    text >> flags >> result.sharedClasses >> result.archive;
    result.present = flags.size() == 3 && flags[0] == '1';
    result.applicationShared = flags.size() == 3 && flags[1] == '1';
    result.asked = flags.size() == 3 && flags[2] == '1';
    fprintf(stderr, "start %s: ran %d, archive %s, present %d, application class shared %d, %d compiler classes shared\n",
            label.c_str(), result.ran, result.archive.c_str(), result.present, result.applicationShared,
            result.sharedClasses);
    if (mustRun) check(result.ran, label + ": the application ran and the process ended normally");
    return result;
}

// The archive files of the cache folder.
std::vector<std::string> archives(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& file : fs::directory_iterator(folder)) names.push_back(file.path().filename().string());
    return names;
}

bool holdsArchiveOf(const std::string& folder, const std::string& name) {
    std::string start = withoutExtension(name);
    for (const std::string& file : archives(folder)) {
        if (file.compare(0, start.size(), start) == 0 && file.find(".tmp") == std::string::npos) return true;
    }
    return false;
}

std::string onlyArchive(const std::string& folder) {
    std::vector<std::string> names = archives(folder);
    check(names.size() == 1, "one archive in the cache folder, found " + std::to_string(names.size()));
    return names.empty() ? "" : folder + "/" + names[0];
}

void proveSharing(const std::string& self) {
    std::string folder = workDir + "/cds";
    fs::create_directories(folder);
    fs::create_directories(workDir + "/lib");
    fs::copy_file(jarPath, workDir + "/lib/app.jar", fs::copy_options::overwrite_existing);
    Runtime runtime = readRuntime();
    fprintf(stderr, "runtime %s version %s: mechanism %d\n", runtime.home.c_str(), runtime.version.c_str(),
            runtime.mechanism);
    check(runtime.mechanism == archiveAtExit || runtime.mechanism == archiveAutoCreated ||
              runtime.mechanism == archiveAotCache,
          "a HotSpot mechanism");

    StartResult first = start(self, "first");
    check(!first.present && !first.applicationShared, "the first start finds no archive");
    check(holdsArchiveOf(folder, first.archive), "the first start leaves the archive");

    StartResult second = start(self, "second");
    check(second.present && second.archive == first.archive, "the next start uses the same archive");
    check(second.applicationShared && second.sharedClasses > first.sharedClasses + 100,
          "the application's and more of the compiler's classes come from the archive");

    // A rebuilt JAR: same bytes, a new time.
    std::string jar = workDir + "/lib/app.jar";
    fs::last_write_time(jar, fs::last_write_time(jar) + std::chrono::seconds(2));
    StartResult changed = start(self, "changed-jar");
    check(!changed.present && changed.archive != first.archive, "a changed JAR gets a new archive");
    check(!holdsArchiveOf(folder, first.archive), "the old archive is removed");
    check(holdsArchiveOf(folder, changed.archive), "the new archive is made");

    // Bytes overwritten inside the archive's regions, as a disk or a careless
    // tool might (HotSpot 17 and 25 crash on this one unless they check the
    // checksums): the VM refuses it and the application runs without.
    std::string archive = onlyArchive(folder);
    fs::permissions(archive, fs::perms::owner_write, fs::perm_options::add);
    {
        std::fstream file(archive, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(100000);
        std::string noise(4096, '\x5a');
        file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    }
    StartResult damaged = start(self, "damaged");
    check(!damaged.applicationShared, "no class comes from a damaged archive");

    // The archive cut short: HotSpot 17 crashes on such a file, so the
    // launcher must not hand it over.
    start(self, "after-damage");
    archive = onlyArchive(folder);
    fs::permissions(archive, fs::perms::owner_write, fs::perm_options::add);
    fs::resize_file(archive, fs::file_size(archive) / 2);
    StartResult cut = start(self, "cut");
    check(!cut.applicationShared, "no class comes from a cut archive");
    StartResult afterCut = start(self, "after-cut");
    check(afterCut.present && afterCut.applicationShared, "the archive is made again after a cut one");

    // A heap that needs other object pointers (an INI override, an update):
    // HotSpot can't use an archive made without it, so it gets its own.
    StartResult bigHeap = start(self, "big-heap", "-Xmx40g");
    check(!bigHeap.present && bigHeap.archive != afterCut.archive, "another heap size gets a new archive");
    StartResult bigHeapAgain = start(self, "big-heap-again", "-Xmx40g");
    check(bigHeapAgain.present && bigHeapAgain.applicationShared, "the next start with that heap size uses it");

    // A disk too full for the archive (a limit on the size of written files):
    // the VM that was asked may end the run with exit code 1, but no later
    // start asks again, so every one of them runs.
    fs::last_write_time(jar, fs::last_write_time(jar) + std::chrono::seconds(2));
    constexpr rlim_t fullDisk = 4 << 20;
    start(self, "disk-full", nullptr, fullDisk, false);
    StartResult afterFull = start(self, "after-disk-full", nullptr, fullDisk);
    check(!afterFull.asked, "no archive is asked for again after one could not be written");
    StartResult roomAgain = start(self, "room-again");
    check(roomAgain.ran && !roomAgain.asked, "nor with room again, until the name changes");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s LIBJVM JAR WORKDIR\n", argv[0]);
        return 2;
    }
    libjvmPath = argv[1];
    jarPath = argv[2];
    workDir = argv[3];
    if (argc == 6 && strcmp(argv[4], "start") == 0) return runStart(workDir + "/cds", argv[5]);
    if (!fs::exists(libjvmPath)) {
        printf("no runtime at %s: skipped\n", libjvmPath.c_str());
        return 77;
    }
    std::error_code error;
    fs::remove_all(workDir, error);
    fs::create_directories(workDir);
    proveSharing(argv[0]);
    return failed ? 1 : 0;
}
