#pragma once

// Every setting travels as the first string of its own string-table block:
// ids 1024 to 1920 in steps of 16.
enum ConfigId : int {
    requiredJavaVersionId = 1024,
    jvmPathsId = 1040,
    jvmOptionsId = 1056,
    classPathId = 1072,
    deleteExtractedFilesId = 1088,
    extractLocationId = 1104,
    jreSearchOrderId = 1120,
    installSwitchId = 1136,
    uninstallSwitchId = 1152,
    serviceSwitchId = 1168,
    workingDirectoryId = 1184,
    scrambledMainClassId = 1200,
    appArgumentsId = 1216,
    iniFileNameId = 1232,
    useLaunchDirectoryId = 1248,
    chdirBeforeVmId = 1264,
    serviceNameId = 1280,
    serviceDescriptionId = 1296,
    serviceStartArgumentsId = 1312,
    serviceStopArgumentsId = 1328,
    stopServiceBySystemExitId = 1344,
    serviceManualStartId = 1360,
    serviceInteractiveId = 1376,
    allowMultipleInstancesId = 1392,
    stdoutModeId = 1408,
    stderrModeId = 1424,
    stdoutFileId = 1440,
    stderrFileId = 1456,
    splashWindowTextId = 1472,
    splashUntilWindowId = 1488,
    splashSecondsId = 1504,
    priorityClassId = 1520,
    serviceDependenciesId = 1536,
    serviceOnlyId = 1552,
    staticArgumentsId = 1568,
    serviceNameFromCommandLineId = 1584,

    // Message texts.
    alreadyRunningMessage = 1600,
    fileAccessMessage = 1616,
    fileWriteMessage = 1632,
    noJavaMessage = 1648,
    jvmLoadMessage = 1664,
    jniInterfacesMessage = 1680,
    jvmCreateMessage = 1696,
    attachThreadMessage = 1712,
    classLookupMessage = 1728,
    methodLookupMessage = 1744,
    objectCreateMessage = 1760,
    stringArgumentMessage = 1776,
    methodInvokeMessage = 1792,
    serviceInstalledMessage = 1808,
    serviceUninstalledMessage = 1824,
    serviceExistsMessage = 1840,
    serviceStartedMessage = 1856,
    serviceStoppedMessage = 1872,
    serviceFailedMessage = 1888,
    serviceTimeoutMessage = 1904,
    serviceOnlyMessage = 1920,

    // Settings added after the messages. Empty: no maximum.
    maximumJavaVersionId = 1936,
    // Optional service recovery, written at installation; off by default.
    serviceRestartOnFailureId = 1952,
    serviceRestartDelayId = 1968,
    serviceFailureResetId = 1984,
    serviceDelayedAutoStartId = 2000,
    // The executable's manifest asks for the UTF-8 code page.
    unicodeId = 2016,
    // Tells apart applications that share a main class; empty: the main
    // class alone names the instance and the extraction folder.
    applicationIdId = 2032,
    // The message when the carried Java runtime can't be unpacked, and
    // whether the search for an installed runtime may then go on.
    runtimeUnpackMessage = 2048,
    runtimeFallbackId = 2064,
    // When no installed runtime qualifies: the line that says what the
    // application needs (%s: "Java 17 or newer, 64-bit"), the address where
    // a runtime can be had (http or https only; empty: none offered), and
    // the question that offers it (%s: the address).
    javaNeededMessageId = 2112,
    downloadUrlId = 2128,
    downloadOfferMessageId = 2144,
    // "auto": the launcher keeps a class data sharing archive for the
    // runtimes that can use one; "off" (and anything else): none.
    classDataSharingId = 2240,
    // A later start hands its arguments to this static method of the
    // running instance ("org.example.Main.open"); empty: it shows message 1600.
    secondStartMethodId = 2176,
    // A modular application: its main module as java -m takes it ("app" or
    // "app/org.example.Main"; empty: main-class on the class path), and the
    // carried JARs that go on the module path (file names separated by ';',
    // or "*" for all).
    mainModuleId = 2304,
    modulePathId = 2320,
    // VM options kestrel-wrap took from the main JAR's manifest (Add-Opens,
    // Add-Exports, Enable-Native-Access), given before jvmOptions; written
    // by kestrel-wrap alone, so an INI file's JvmOptions replaces the
    // configured options and keeps these.
    manifestOptionsId = 2336,
    // The carried JAR (its file name) whose manifest names a
    // Launcher-Agent-Class: the runtime starts that agent from it before
    // main, as under java -jar; empty: none. Written by kestrel-wrap alone.
    launcherAgentJarId = 2352,
    // The refusal of the install switch when others than administrators may
    // change the executable or its folder (%s: which).
    installLocationMessage = 2384,
};

constexpr int firstMessageId = alreadyRunningMessage;
constexpr int messageCount = (serviceOnlyMessage - firstMessageId) / 16 + 1;

// The launcher's configuration. Texts are heap copies owned for the life of
// the process and never null once loaded.
struct LauncherConfig {
    char* requiredJavaVersion;
    unsigned requiredJavaVersionValue;
    char* jvmPaths;
    char* jvmOptions;
    char* classPath;
    // How many entries at the end of classPath are files that extraction has
    // just found up to date or written, so that class path assembly need not
    // look at them again; 0 when none are known. Set with the class path it
    // describes, taken by the one assembly that cuts it.
    int classPathExtractedFiles;
    bool deleteExtractedFiles;
    int extractLocation;
    char* jreSearchOrder;
    char* installSwitch;
    char* uninstallSwitch;
    char* serviceSwitch;
    char* workingDirectory;
    char* scrambledMainClass;
    char* mainClass;
    char* appArguments;
    char* iniFileName;
    bool useLaunchDirectory;
    bool chdirBeforeVm;
    char* serviceName;
    char* serviceDescription;
    char* serviceStartArguments;
    char* serviceStopArguments;
    bool stopServiceBySystemExit;
    bool serviceManualStart;
    bool serviceInteractive;
    bool allowMultipleInstances;
    int stdoutMode;
    int stderrMode;
    char* stdoutFile;
    char* stderrFile;
    char* splashWindowText;
    bool splashUntilWindow;
    int splashSeconds;
    char* serviceDependencies;
    bool serviceOnly;
    char* staticArguments;
    bool serviceNameFromCommandLine;
    bool showConsole;
    char* messages[messageCount];
    // The newest Java an application runs on, in the minimum's hex form; 0: any.
    char* maximumJavaVersion;
    unsigned maximumJavaVersionValue;
    // Restart after a crash (delay and reset period in seconds), and the
    // delayed automatic start.
    bool serviceRestartOnFailure;
    int serviceRestartDelay;
    int serviceFailureReset;
    bool serviceDelayedAutoStart;
    bool unicode;
    // Letters, digits, '.', '-' and '_'; empty for executables prepared
    // without one.
    char* applicationId;
    char* runtimeUnpackText;
    bool runtimeFallback;
    char* javaNeededMessage;
    // Read from the executable's own configuration only, never from the INI
    // file or the command line: the launcher opens it in a browser.
    char* downloadUrl;
    char* downloadOfferMessage;
    bool classDataSharing;
    char* secondStartMethod;
    char* mainModule;
    char* modulePath;
    char* manifestOptions;
    char* launcherAgentJar;
    char* installLocationText;
};

extern LauncherConfig launcherConfig;

// The loaded text of message id (1600 to 1920, 2048, 2384); empty before it is loaded.
const char* messageText(int id);
