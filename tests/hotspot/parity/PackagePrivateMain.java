public class PackagePrivateMain {
    static void main(String[] args) {
        System.out.println("package-private static main");
    }
}
