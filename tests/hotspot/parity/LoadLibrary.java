public class LoadLibrary {
    public static void main(String[] args) {
        try {
            System.loadLibrary("kestrel-parity-absent");
        } catch (UnsatisfiedLinkError expected) {
            System.out.println("no such library");
        }
    }
}
