public class ThrowingConstructor {
    public ThrowingConstructor() {
        System.out.println("constructor");
        throw new IllegalStateException("constructor failure");
    }

    void main() {
        System.out.println("never");
    }
}
