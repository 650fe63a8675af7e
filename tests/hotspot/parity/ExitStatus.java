public class ExitStatus {
    public static void main(String[] args) {
        System.out.println("exit " + args[0]);
        System.exit(Integer.parseInt(args[0]));
    }
}
