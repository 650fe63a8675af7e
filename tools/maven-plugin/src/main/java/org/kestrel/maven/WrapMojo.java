package org.kestrel.maven;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.lang.reflect.Field;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

import org.apache.maven.plugin.AbstractMojo;
import org.apache.maven.plugin.MojoExecutionException;
import org.apache.maven.plugin.MojoFailureException;
import org.apache.maven.plugins.annotations.Component;
import org.apache.maven.plugins.annotations.LifecyclePhase;
import org.apache.maven.plugins.annotations.Mojo;
import org.apache.maven.plugins.annotations.Parameter;
import org.apache.maven.plugins.annotations.ResolutionScope;
import org.apache.maven.project.MavenProject;
import org.apache.maven.project.MavenProjectHelper;

/**
 * Wraps the project's JAR and its runtime dependencies into a Kestrel
 * launcher executable for Windows with kestrel-wrap, one per architecture,
 * and attaches each to the project (type exe, the architecture as classifier).
 * Every kestrel-wrap key is a parameter, camel-cased; they override the keys
 * of an optional description file.
 */
@Mojo(name = "wrap", defaultPhase = LifecyclePhase.PACKAGE, requiresDependencyResolution = ResolutionScope.RUNTIME,
        threadSafe = true)
public class WrapMojo extends AbstractMojo {
    /** The kestrel-wrap keys passed through as they are, each from the parameter of its camel-cased name. */
    static final String[] KEYS = {
        "main-class", "main-jar", "main-module", "module-path", "runtime", "runtime-fallback", "class-path", "jvm-options", "min-java-version",
        "max-java-version", "jvm-paths", "jre-search-order", "app-arguments", "static-arguments",
        "working-directory", "use-launch-directory", "chdir-before-vm", "extract-location", "delete-extracted-files",
        "allow-multiple-instances", "unicode", "application-id", "download-url", "second-start-method",
        "class-data-sharing", "priority", "ini-file", "stdout-mode", "stderr-mode", "stdout-file", "stderr-file",
        "splash", "splash-window-text", "splash-until-window", "splash-seconds", "icon", "service-name",
        "service-description", "service-start-arguments", "service-stop-arguments", "service-dependencies",
        "stop-service-by-system-exit", "service-manual-start", "service-interactive", "service-only",
        "service-name-from-command-line", "install-switch", "uninstall-switch", "service-restart-on-failure",
        "service-restart-delay", "service-failure-reset", "service-delayed-auto-start", "service-switch",
        "product-name", "product-version", "file-version", "company", "file-description", "copyright",
        "message-already-running", "message-file-access", "message-file-write", "message-no-java",
        "message-jvm-load", "message-jni-interfaces", "message-jvm-create", "message-thread-attach",
        "message-class-not-found", "message-method-not-found", "message-instantiation", "message-string-argument",
        "message-invocation", "message-service-installed", "message-service-uninstalled",
        "message-service-already-installed", "message-service-started", "message-service-stopped",
        "message-service-start-failed", "message-service-stop-timeout", "message-service-only",
        "message-runtime-unpack", "message-java-needed", "message-download-offer", "message-install-location"
    };

    @Parameter(defaultValue = "${project}", readonly = true, required = true)
    private MavenProject project;

    @Component
    private MavenProjectHelper projectHelper;

    /** Skips wrapping. */
    @Parameter(property = "kestrel.skip", defaultValue = "false")
    private boolean skip;

    /** A kestrel-wrap description file ({@code key = value} lines); the parameters override its keys. */
    @Parameter(property = "kestrel.descriptionFile")
    private File descriptionFile;

    /** The architectures to wrap for, separated by commas: x86_64 (current 64-bit Java) and i686 (32-bit runtimes). */
    @Parameter(property = "kestrel.arch", defaultValue = "x86_64")
    private String arch;

    /** The executable to write; {@code {arch}} in it stands for the architecture. */
    @Parameter(defaultValue = "${project.build.directory}/${project.build.finalName}-{arch}.exe")
    private String output;

    /** A bare launcher of one's own to start from instead of the plugin's (for one architecture only). */
    @Parameter
    private File input;

    /** A kestrel-wrap of one's own, for a build machine the plugin carries none for. */
    @Parameter(property = "kestrel.wrapTool")
    private File wrapTool;

    /** Every carried JAR is stored with this time, so that two builds give the same bytes. */
    @Parameter(defaultValue = "${project.build.outputTimestamp}")
    private String outputTimestamp;

    /** {@code main-class}: the application's main class, e.g. org.example.Main (required). */
    @Parameter
    private String mainClass;

    /** {@code main-jar}: the carried JAR whose manifest grants VM options and names an agent (default: the one holding mainClass). */
    @Parameter
    private String mainJar;

    /** {@code main-module}: a modular application's main module as java -m takes it, app or app/org.example.Main. */
    @Parameter
    private String mainModule;

    /** {@code module-path}: with mainModule, the carried JARs on the module path, names separated by ';', or *. */
    @Parameter
    private String modulePath;

    /** {@code runtime}: a Windows Java runtime folder (a jlink image, JRE or JDK) to carry; unpacked once per user. */
    @Parameter
    private String runtime;

    /** {@code runtime-fallback}: when the carried runtime can't be unpacked, search for an installed one. */
    @Parameter
    private String runtimeFallback;

    /** {@code class-path}: class-path entries separated by ';' (the carried JARs are added). */
    @Parameter
    private String classPath;

    /** {@code jvm-options}: options for the Java VM, e.g. -Xmx512m. */
    @Parameter
    private String jvmOptions;

    /** {@code min-java-version}: lowest Java version, as 17, 1.8 (major.minor, minor 0-15) or 0x00010008. */
    @Parameter
    private String minJavaVersion;

    /** {@code max-java-version}: newest Java version the application runs on, as min-java-version; empty: any. */
    @Parameter
    private String maxJavaVersion;

    /** {@code jvm-paths}: explicit jvm.dll locations. */
    @Parameter
    private String jvmPaths;

    /** {@code jre-search-order}: order of the runtime searches, digits 0-9 (012345: the classic order). */
    @Parameter
    private String jreSearchOrder;

    /** {@code app-arguments}: default arguments for main. */
    @Parameter
    private String appArguments;

    /** {@code static-arguments}: arguments always passed first to main. */
    @Parameter
    private String staticArguments;

    /** {@code working-directory}: working directory of the application. */
    @Parameter
    private String workingDirectory;

    /** {@code use-launch-directory}: use the directory the program was started from. */
    @Parameter
    private String useLaunchDirectory;

    /** {@code chdir-before-vm}: change the working directory before the VM starts. */
    @Parameter
    private String chdirBeforeVm;

    /** {@code extract-location}: where JARs are extracted: 0 beside the executable, 1 in a sub-directory, 2 temp. */
    @Parameter
    private String extractLocation;

    /** {@code delete-extracted-files}: remove the extracted JARs after the application ends. */
    @Parameter
    private String deleteExtractedFiles;

    /** {@code allow-multiple-instances}: let several instances run at once. */
    @Parameter
    private String allowMultipleInstances;

    /** {@code unicode}: run in the UTF-8 code page, so paths, arguments and texts keep every character (Windows 10 1903 and later). */
    @Parameter
    private String unicode;

    /** {@code application-id}: tells this application from others with its main class: names its single-instance mutex and extraction folder (default: drawn from product-name; empty: the main class alone). */
    @Parameter
    private String applicationId;

    /** {@code download-url}: where Java can be had, offered when no runtime qualifies: an https:// or http:// address. */
    @Parameter
    private String downloadUrl;

    /** {@code second-start-method}: with single instance: a later start hands its working directory and arguments to this public static void method(String[]) of the running instance, e.g. org.example.Main.open. */
    @Parameter
    private String secondStartMethod;

    /** {@code class-data-sharing}: auto: keep a class data sharing archive of the application in the user's local application data, so later starts are faster (HotSpot 13 and later, OpenJ9); off: none. */
    @Parameter
    private String classDataSharing;

    /** {@code priority}: process priority: 0 realtime, 1 high, 2 above normal, 3 normal, 4 below normal, 5 idle. */
    @Parameter
    private String priority;

    /** {@code ini-file}: name of the optional INI override file. */
    @Parameter
    private String iniFile;

    /** {@code stdout-mode}: System.out: 0 as the VM made it, 1 to stdout-file, 2 captured. */
    @Parameter
    private String stdoutMode;

    /** {@code stderr-mode}: System.err: 0 as the VM made it, 1 to stderr-file, 2 captured. */
    @Parameter
    private String stderrMode;

    /** {@code stdout-file}: file for System.out. */
    @Parameter
    private String stdoutFile;

    /** {@code stderr-file}: file for System.err. */
    @Parameter
    private String stderrFile;

    /** {@code splash}: splash bitmap (.bmp). */
    @Parameter
    private String splash;

    /** {@code splash-window-text}: window text of the splash window. */
    @Parameter
    private String splashWindowText;

    /** {@code splash-until-window}: keep the splash until the application shows a window. */
    @Parameter
    private String splashUntilWindow;

    /** {@code splash-seconds}: how long the splash shows, in seconds. */
    @Parameter
    private String splashSeconds;

    /** {@code icon}: application icon (.ico, several sizes). */
    @Parameter
    private String icon;

    /** {@code service-name}: service name; empty means no service support. */
    @Parameter
    private String serviceName;

    /** {@code service-description}: service description. */
    @Parameter
    private String serviceDescription;

    /** {@code service-start-arguments}: arguments for main when started as a service. */
    @Parameter
    private String serviceStartArguments;

    /** {@code service-stop-arguments}: arguments for the main call that stops the service. */
    @Parameter
    private String serviceStopArguments;

    /** {@code service-dependencies}: services the service depends on. */
    @Parameter
    private String serviceDependencies;

    /** {@code stop-service-by-system-exit}: stop the service through System.exit (the default for a service without stop arguments). */
    @Parameter
    private String stopServiceBySystemExit;

    /** {@code service-manual-start}: install the service as started on demand. */
    @Parameter
    private String serviceManualStart;

    /** {@code service-interactive}: install the service as interactive. */
    @Parameter
    private String serviceInteractive;

    /** {@code service-only}: the executable may only run as a service. */
    @Parameter
    private String serviceOnly;

    /** {@code service-name-from-command-line}: the service switches take the name from the command line. */
    @Parameter
    private String serviceNameFromCommandLine;

    /** {@code install-switch}: switch that installs the service. */
    @Parameter
    private String installSwitch;

    /** {@code uninstall-switch}: switch that removes the service. */
    @Parameter
    private String uninstallSwitch;

    /** {@code service-restart-on-failure}: install the service to be restarted after a crash. */
    @Parameter
    private String serviceRestartOnFailure;

    /** {@code service-restart-delay}: seconds before the restart after a crash (default 60). */
    @Parameter
    private String serviceRestartDelay;

    /** {@code service-failure-reset}: seconds without a crash after which the crash count starts again (default 86400). */
    @Parameter
    private String serviceFailureReset;

    /** {@code service-delayed-auto-start}: install an automatically started service as delayed. */
    @Parameter
    private String serviceDelayedAutoStart;

    /** {@code service-switch}: switch with which the service manager starts the executable. */
    @Parameter
    private String serviceSwitch;

    /** {@code product-name}: version resource: product name (default: the output's name). */
    @Parameter
    private String productName;

    /** {@code product-version}: version resource: product version, up to four numbers (default 1.0.0.0). */
    @Parameter
    private String productVersion;

    /** {@code file-version}: version resource: file version (default: product-version). */
    @Parameter
    private String fileVersion;

    /** {@code company}: version resource: company name. */
    @Parameter
    private String company;

    /** {@code file-description}: version resource: description (default: product-name). */
    @Parameter
    private String fileDescription;

    /** {@code copyright}: version resource: copyright. */
    @Parameter
    private String copyright;

    /** {@code message-already-running}: message 1600: shown to a second instance. */
    @Parameter
    private String messageAlreadyRunning;

    /** {@code message-file-access}: message 1616: a file or directory can't be accessed (%s: its name). */
    @Parameter
    private String messageFileAccess;

    /** {@code message-file-write}: message 1632: a file can't be written (%s: its name). */
    @Parameter
    private String messageFileWrite;

    /** {@code message-no-java}: message 1648: no suitable Java runtime. */
    @Parameter
    private String messageNoJava;

    /** {@code message-jvm-load}: message 1664: jvm.dll can't be loaded (%s: its path). */
    @Parameter
    private String messageJvmLoad;

    /** {@code message-jni-interfaces}: message 1680: jvm.dll lacks the JNI entry points (%s). */
    @Parameter
    private String messageJniInterfaces;

    /** {@code message-jvm-create}: message 1696: the VM can't be created (%s). */
    @Parameter
    private String messageJvmCreate;

    /** {@code message-thread-attach}: message 1712: a thread can't be attached to the VM. */
    @Parameter
    private String messageThreadAttach;

    /** {@code message-class-not-found}: message 1728: a class is missing (%s). */
    @Parameter
    private String messageClassNotFound;

    /** {@code message-method-not-found}: message 1744: a method is missing (%s). */
    @Parameter
    private String messageMethodNotFound;

    /** {@code message-instantiation}: message 1760: an object can't be made (%s). */
    @Parameter
    private String messageInstantiation;

    /** {@code message-string-argument}: message 1776: an argument can't be passed (%s). */
    @Parameter
    private String messageStringArgument;

    /** {@code message-invocation}: message 1792: a method call failed (%s). */
    @Parameter
    private String messageInvocation;

    /** {@code message-service-installed}: message 1808: service installed (%s: the name). */
    @Parameter
    private String messageServiceInstalled;

    /** {@code message-service-uninstalled}: message 1824: service removed (%s). */
    @Parameter
    private String messageServiceUninstalled;

    /** {@code message-service-already-installed}: message 1840: service exists already (%s). */
    @Parameter
    private String messageServiceAlreadyInstalled;

    /** {@code message-service-started}: message 1856: service started (%s). */
    @Parameter
    private String messageServiceStarted;

    /** {@code message-service-stopped}: message 1872: service stopped (%s). */
    @Parameter
    private String messageServiceStopped;

    /** {@code message-service-start-failed}: message 1888: service failed to start (%s). */
    @Parameter
    private String messageServiceStartFailed;

    /** {@code message-service-stop-timeout}: message 1904: service did not stop in time (%s). */
    @Parameter
    private String messageServiceStopTimeout;

    /** {@code message-service-only}: message 1920: started outside the service manager. */
    @Parameter
    private String messageServiceOnly;

    /** {@code message-runtime-unpack}: message 2048: the carried runtime can't be unpacked (%s: where). */
    @Parameter
    private String messageRuntimeUnpack;

    /** {@code message-java-needed}: message 2112: what the application needs, after message-no-java (%s: e.g. Java 17 or newer, 64-bit). */
    @Parameter
    private String messageJavaNeeded;

    /** {@code message-download-offer}: message 2144: asks whether to open download-url (%s: the address). */
    @Parameter
    private String messageDownloadOffer;

    /** {@code message-install-location}: message 2384: the install switch refuses a folder or executable that others than administrators may change (%s: which). */
    @Parameter
    private String messageInstallLocation;

    @Override
    public void execute() throws MojoExecutionException, MojoFailureException {
        if (skip) {
            getLog().info("kestrel:wrap skipped");
            return;
        }
        File jar = project.getArtifact().getFile();
        if (jar == null || !jar.isFile()) {
            throw new MojoFailureException("the project's JAR is not built: kestrel:wrap runs in the package phase,"
                    + " after the JAR plugin");
        }
        List<String> architectures = new ArrayList<>();
        for (String name : arch.split(",")) {
            architectures.add(name.trim());
        }
        if (architectures.size() > 1 && !output.contains("{arch}")) {
            throw new MojoFailureException("output: with several architectures it needs {arch} in its name");
        }
        if (architectures.size() > 1 && input != null) {
            throw new MojoFailureException("input: a launcher of one's own serves one architecture only");
        }
        Path work = null;
        List<File> written = new ArrayList<>();
        boolean done = false;
        try {
            work = Files.createTempDirectory("kestrel-wrap");
            File tool = wrapTool != null ? wrapTool : WrapTools.unpackTool(work);
            List<File> jars = CarriedJars.collect(project.getArtifact(), project.getArtifacts(),
                    Files.createDirectory(work.resolve("jars")));
            String sourceDate = OutputTimestamp.toEpochSeconds(outputTimestamp);
            for (String architecture : architectures) {
                File launcher = input != null ? input : WrapTools.unpackLauncher(architecture, work);
                File executable = new File(output.replace("{arch}", architecture));
                written.add(executable);
                runTool(command(tool, launcher, executable, jars, sourceDate));
                getLog().info("Wrapped " + executable);
            }
            for (int i = 0; i < architectures.size(); ++i) {
                projectHelper.attachArtifact(project, "exe", architectures.get(i), written.get(i));
            }
            done = true;
        } catch (IOException e) {
            throw new MojoExecutionException("kestrel:wrap: " + e.getMessage(), e);
        } finally {
            // A failed build leaves no executable behind, not even of an architecture that succeeded.
            if (!done) {
                for (File executable : written) {
                    executable.delete();
                }
            }
            try {
                WrapTools.delete(work);
            } catch (IOException e) {
                getLog().warn("cannot remove " + work + ": " + e.getMessage());
            }
        }
    }

    private List<String> command(File tool, File launcher, File executable, List<File> jars, String sourceDate)
            throws IOException, MojoExecutionException {
        List<String> command = new ArrayList<>();
        command.add(tool.getAbsolutePath());
        if (descriptionFile != null) {
            command.add(descriptionFile.getAbsolutePath());
        }
        command.add("--input=" + launcher.getAbsolutePath());
        command.add("--output=" + executable.getAbsolutePath());
        for (File jar : jars) {
            command.add("--jar=" + jar.getAbsolutePath());
        }
        for (String key : KEYS) {
            String value = parameterOf(key);
            if (value != null) {
                command.add("--" + key + "=" + value);
            }
        }
        // The version resource follows the project unless told otherwise.
        if (parameterOf("product-version") == null && !descriptionSets("product-version")) {
            command.add("--product-version=" + project.getVersion());
        }
        if (parameterOf("product-name") == null && !descriptionSets("product-name")) {
            command.add("--product-name=" + (project.getName() != null ? project.getName() : project.getArtifactId()));
        }
        if (sourceDate != null) {
            command.add("--source-date-epoch=" + sourceDate);
        }
        return command;
    }

    private String parameterOf(String key) throws MojoExecutionException {
        StringBuilder name = new StringBuilder();
        for (int i = 0; i < key.length(); ++i) {
            char c = key.charAt(i);
            name.append(c == '-' ? Character.toUpperCase(key.charAt(++i)) : c);
        }
        try {
            Field field = WrapMojo.class.getDeclaredField(name.toString());
            return (String) field.get(this);
        } catch (ReflectiveOperationException e) {
            throw new MojoExecutionException("kestrel:wrap has no parameter " + name + " for the key " + key, e);
        }
    }

    private boolean descriptionSets(String key) throws IOException {
        // kestrel-wrap itself reports a file it can't read.
        if (descriptionFile == null || !descriptionFile.isFile()) {
            return false;
        }
        for (String line : Files.readAllLines(descriptionFile.toPath(), StandardCharsets.UTF_8)) {
            int equals = line.indexOf('=');
            if (equals > 0 && line.substring(0, equals).trim().equals(key)) {
                return true;
            }
        }
        return false;
    }

    /** Runs kestrel-wrap in the project's folder; its own message is the build's failure. */
    private void runTool(List<String> command) throws IOException, MojoFailureException {
        getLog().debug("kestrel-wrap: " + command);
        Process process = new ProcessBuilder(command).directory(project.getBasedir()).redirectErrorStream(true).start();
        process.getOutputStream().close();
        String text;
        try (InputStream in = process.getInputStream()) {
            text = new String(readAll(in), StandardCharsets.UTF_8).trim();
        }
        int status;
        try {
            status = process.waitFor();
        } catch (InterruptedException e) {
            process.destroy();
            Thread.currentThread().interrupt();
            throw new IOException("interrupted while kestrel-wrap ran", e);
        }
        if (status != 0) {
            throw new MojoFailureException(text.isEmpty() ? "kestrel-wrap failed with status " + status : text);
        }
        if (!text.isEmpty()) {
            getLog().info(text);
        }
    }

    private static byte[] readAll(InputStream in) throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        byte[] buffer = new byte[8192];
        for (int n; (n = in.read(buffer)) > 0;) {
            bytes.write(buffer, 0, n);
        }
        return bytes.toByteArray();
    }
}
