package org.kestrel.samples.hello;

/** A tiny console application to wrap: it prints its arguments and a property. */
public final class Hello {
    private Hello() {
    }

    public static void main(String[] args) {
        System.out.println("Hello from a wrapped Java application (Java " + System.getProperty("java.version") + ")");
        System.out.println("hello.greeting = " + System.getProperty("hello.greeting", "(not set)"));
        System.out.println(args.length + " argument(s):");
        for (String argument : args) {
            System.out.println("  " + argument);
        }
    }
}
