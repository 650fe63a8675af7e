import java.lang.instrument.Instrumentation;

// The main JAR's Launcher-Agent-Class: runs before main, with what the
// manifest's Can-Redefine-Classes grants.
public class ManifestAgent {
    public static void agentmain(String args, Instrumentation instrumentation) {
        System.out.println("agentmain(\"" + args + "\"), can redefine classes: "
                + instrumentation.isRedefineClassesSupported());
    }
}
