public class PrivateConstructor {
    private PrivateConstructor() {
        System.out.println("private constructor");
    }

    void main() {
        System.out.println("instance main() after a private constructor");
    }
}
