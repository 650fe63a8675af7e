package org.kestrel.maven;

import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;

import org.apache.maven.artifact.Artifact;

/**
 * The JARs an executable carries: the project's own and its runtime
 * dependencies. The launcher extracts each under its plain file name, so two
 * that share a file name (without case, as Windows compares) are each carried
 * as GROUPID-FILENAME, copied under that name into a staging folder.
 */
final class CarriedJars {
    private CarriedJars() {
    }

    static List<File> collect(Artifact project, Iterable<Artifact> dependencies, Path staging) throws IOException {
        List<Artifact> all = new ArrayList<>();
        all.add(project);
        for (Artifact dependency : dependencies) {
            boolean runtime = Artifact.SCOPE_COMPILE.equals(dependency.getScope())
                    || Artifact.SCOPE_RUNTIME.equals(dependency.getScope());
            if (runtime && dependency.getArtifactHandler().isAddedToClasspath() && dependency.getFile() != null) {
                all.add(dependency);
            }
        }
        Map<String, Integer> uses = new HashMap<>();
        for (Artifact artifact : all) {
            uses.merge(key(artifact.getFile().getName()), 1, Integer::sum);
        }
        List<File> files = new ArrayList<>();
        for (Artifact artifact : all) {
            File file = artifact.getFile();
            if (uses.get(key(file.getName())) == 1) {
                files.add(file);
                continue;
            }
            Path copy = staging.resolve(artifact.getGroupId() + "-" + file.getName());
            Files.copy(file.toPath(), copy, StandardCopyOption.COPY_ATTRIBUTES);
            files.add(copy.toFile());
        }
        return files;
    }

    private static String key(String name) {
        return name.toLowerCase(Locale.ROOT);
    }
}
