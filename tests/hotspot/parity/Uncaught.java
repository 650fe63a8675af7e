public class Uncaught {
    public static void main(String[] args) {
        System.out.println("main throws");
        throw new IllegalStateException("uncaught without a handler");
    }
}
