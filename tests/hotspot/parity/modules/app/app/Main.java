package app;

import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.ServiceLoader;

public class Main {
    public static void main(String[] args) throws Exception {
        System.out.println("module " + Main.class.getModule().getName() + " args " + String.join(",", args));
        System.out.println(ServiceLoader.load(lib.Greeting.class).findFirst().map(lib.Greeting::text).orElse("no service"));
        try (InputStream resource = Main.class.getResourceAsStream("message.txt")) {
            System.out.println(resource == null ? "no resource" : new String(resource.readAllBytes(), StandardCharsets.UTF_8).trim());
        }
        System.out.println("sun.java.command=" + System.getProperty("sun.java.command"));
        System.out.println("boot layer holds lib: " + ModuleLayer.boot().findModule("lib").isPresent());
    }
}
