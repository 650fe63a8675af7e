public class StaticMain {
    public static void main(String[] args) {
        System.out.println("static main(String[]) " + String.join(",", args));
    }
}
