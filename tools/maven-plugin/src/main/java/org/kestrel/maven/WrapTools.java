package org.kestrel.maven;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Comparator;
import java.util.Locale;
import java.util.stream.Stream;

import org.apache.maven.plugin.MojoFailureException;

/**
 * The kestrel-wrap builds and bare launchers this plugin carries, unpacked
 * into a folder of their own for one run.
 */
final class WrapTools {
    private static final String RESOURCES = "/org/kestrel/maven/tools/";

    private WrapTools() {
    }

    /** The carried build of kestrel-wrap for this machine, or null where there is none. */
    static String platformFolder() {
        String os = System.getProperty("os.name", "").toLowerCase(Locale.ROOT);
        String arch = System.getProperty("os.arch", "").toLowerCase(Locale.ROOT);
        boolean x86_64 = arch.equals("amd64") || arch.equals("x86_64");
        boolean aarch64 = arch.equals("aarch64") || arch.equals("arm64");
        if (os.startsWith("linux") && x86_64) {
            return "linux-x86_64/kestrel-wrap";
        }
        if (os.startsWith("linux") && aarch64) {
            return "linux-aarch64/kestrel-wrap";
        }
        if (os.startsWith("windows") && x86_64) {
            return "windows-x86_64/kestrel-wrap.exe";
        }
        return null;
    }

    /** Unpacks the kestrel-wrap for this machine into folder; its path. */
    static File unpackTool(Path folder) throws IOException, MojoFailureException {
        String name = platformFolder();
        if (name == null || WrapTools.class.getResource(RESOURCES + name) == null) {
            throw new MojoFailureException("kestrel-maven-plugin carries no kestrel-wrap for "
                    + System.getProperty("os.name") + " " + System.getProperty("os.arch")
                    + ": build kestrel-wrap from Kestrel's source (see its README) and name it with <wrapTool>"
                    + " or -Dkestrel.wrapTool=PATH");
        }
        File tool = unpack(name, folder.resolve(name.substring(name.indexOf('/') + 1)));
        if (!tool.setExecutable(true)) {
            throw new IOException("cannot make " + tool + " executable");
        }
        return tool;
    }

    /** Unpacks the bare launcher of arch (x86_64 or i686) into folder; its path. */
    static File unpackLauncher(String arch, Path folder) throws IOException, MojoFailureException {
        if (!arch.equals("x86_64") && !arch.equals("i686")) {
            throw new MojoFailureException("arch: '" + arch + "' is no architecture of the launcher (x86_64 or i686)");
        }
        String name = "kestrel-" + arch + ".exe";
        if (WrapTools.class.getResource(RESOURCES + name) == null) {
            throw new MojoFailureException("kestrel-maven-plugin was built without its launchers: " + name + " is missing");
        }
        return unpack(name, folder.resolve(name));
    }

    private static File unpack(String name, Path target) throws IOException {
        try (InputStream in = WrapTools.class.getResourceAsStream(RESOURCES + name)) {
            Files.copy(in, target);
        }
        return target.toFile();
    }

    /** Removes folder and everything in it. */
    static void delete(Path folder) throws IOException {
        if (folder == null || !Files.exists(folder)) {
            return;
        }
        try (Stream<Path> walk = Files.walk(folder)) {
            for (Path path : (Iterable<Path>) walk.sorted(Comparator.reverseOrder())::iterator) {
                Files.delete(path);
            }
        }
    }
}
