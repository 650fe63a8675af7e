public class InstanceMain {
    private final String made = "made by the constructor";

    void main(String[] args) {
        System.out.println("instance main(String[]) " + args.length + " " + made);
    }
}
