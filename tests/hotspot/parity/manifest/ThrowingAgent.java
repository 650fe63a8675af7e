// A Launcher-Agent-Class whose agentmain throws: main never runs.
public class ThrowingAgent {
    public static void agentmain(String args) {
        throw new IllegalStateException("the agent refuses to start");
    }
}
