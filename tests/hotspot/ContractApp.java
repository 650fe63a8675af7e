import java.io.File;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

// The application the contract program starts: the first argument picks what
// it does, and it answers on System.out.
public class ContractApp {
    // Released by the stop call, a second main call on another thread.
    private static final CountDownLatch stopRequested = new CountDownLatch(1);

    public static void main(String[] args) throws Exception {
        if (args.length == 0) {
            System.out.println("no arguments");
            return;
        }
        switch (args[0]) {
            case "exit":
                System.exit(Integer.parseInt(args[1]));
                break;
            case "throw":
                System.out.println("before the failure");
                throw new IllegalStateException("contract failure");
            case "linger":
                lingerThenMark(Paths.get(args[1]));
                break;
            case "thread":
                Thread current = Thread.currentThread();
                System.out.println(current.getName() + " daemon=" + current.isDaemon() + " group="
                                   + current.getThreadGroup().getName());
                break;
            case "property":
                System.out.println(System.getProperty(args[1]));
                break;
            case "working-directory":
                System.out.println(System.getProperty("user.dir") + " " + new File("a").getAbsolutePath());
                break;
            case "relative-name":
                // A relative name as the three ways of asking about it see it.
                File relative = new File(args[1]);
                System.out.println(relative.exists() + " " + relative.getAbsolutePath() + " "
                                   + Files.exists(Paths.get(args[1])));
                break;
            case "gc":
                System.gc();
                break;
            case "arguments":
                System.out.println(describe(args));
                break;
            case "count":
                System.out.println(args.length + " arguments, the last " + args[args.length - 1]);
                break;
            case "streams":
                System.out.println("out1");
                System.err.println("err1");
                System.out.println("out2");
                System.out.println("shared=" + (System.out == System.err));
                break;
            case "pipe":
                System.out.print("line one\n");
                System.out.print("x".repeat(1500) + "\n");
                System.out.print("tail");
                System.out.close();
                break;
            case "exhaust":
                java.util.List<long[]> held = new java.util.ArrayList<>();
                for (;;) held.add(new long[1 << 20]);
            case "close-err":
                System.err.close();
                break;
            case "wait":
                // Ended from outside through System.exit; returns only when that never comes.
                Thread.sleep(20000);
                break;
            case "serve":
                serve(Paths.get(args[1]));
                break;
            case "stop":
                System.out.println("stop call on " + Thread.currentThread().getName());
                stopRequested.countDown();
                // Still running when the first call has returned.
                Thread.sleep(300);
                System.out.println("stop call ends");
                break;
            default:
                throw new IllegalArgumentException(args[0]);
        }
    }

    // A service's application: says it runs (a file the native side waits
    // for), then works until a stop call or System.exit ends it.
    private static void serve(Path running) throws Exception {
        Runtime.getRuntime().addShutdownHook(new Thread(() -> System.out.println("shutdown hook")));
        Files.write(running, "running".getBytes(StandardCharsets.US_ASCII));
        boolean stopped = stopRequested.await(20, TimeUnit.SECONDS);
        System.out.println("serve ends stopped=" + stopped);
    }

    // A non-daemon thread that outlives main and leaves a mark when it ends.
    private static void lingerThenMark(Path marker) {
        Thread lingering = new Thread(() -> {
            try {
                Thread.sleep(300);
                Files.write(marker, "finished".getBytes(StandardCharsets.US_ASCII));
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            } catch (IOException e) {
                throw new UncheckedIOException(e);
            }
        });
        lingering.start();
    }

    // The arguments joined by '|', characters outside ASCII as \\uXXXX.
    private static String describe(String[] args) {
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < args.length; ++i) {
            if (i > 0) text.append('|');
            for (char c : args[i].toCharArray()) {
                if (c < 0x80) text.append(c);
                else text.append(String.format("\\u%04x", (int) c));
            }
        }
        return text.toString();
    }

    // A later start's hand-over: what arrived and on which thread; the text
    // "throw" makes it fail, as an application's method may.
    public static void openFromSecondStart(String[] texts) {
        Thread current = Thread.currentThread();
        String last = texts[texts.length - 1];
        System.out.println(current.getName() + " daemon=" + current.isDaemon() + " texts=" + texts.length + " "
                           + texts[0] + (last.equals("\u00e9 \u65e5\u672c \ud83d\ude00") ? " exact" : " changed"));
        if (texts.length > 1 && texts[1].equals("throw")) throw new IllegalStateException("no document");
    }
}
