package app;

public class Packaged {
    public static void main(String[] args) {
        System.out.println("app.Packaged " + String.join(",", args));
        System.out.println("sun.java.command=" + System.getProperty("sun.java.command"));
    }
}
