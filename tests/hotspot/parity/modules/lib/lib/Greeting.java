package lib;

public interface Greeting {
    String text();
}
