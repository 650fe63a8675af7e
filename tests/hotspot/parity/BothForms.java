// main(String[]) wins over main() where the runtime knows both.
public class BothForms {
    static void main() {
        System.out.println("static main()");
    }

    void main(String[] args) {
        System.out.println("instance main(String[])");
    }
}
