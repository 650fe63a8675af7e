public class InstanceNoArguments {
    void main() {
        System.out.println("instance main()");
    }
}
