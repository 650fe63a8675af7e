public class StaticNoArguments {
    static void main() {
        System.out.println("static main()");
    }
}
