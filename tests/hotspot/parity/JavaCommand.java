public class JavaCommand {
    public static void main(String[] args) {
        System.out.println("sun.java.command=" + System.getProperty("sun.java.command"));
    }
}
