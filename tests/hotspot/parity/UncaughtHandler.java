public class UncaughtHandler {
    public static void main(String[] args) {
        Thread.setDefaultUncaughtExceptionHandler(
            (thread, failure) -> System.out.println("handler: " + failure.getMessage() + " on " + thread.getName()));
        System.out.println("main throws");
        throw new IllegalStateException("uncaught");
    }
}
