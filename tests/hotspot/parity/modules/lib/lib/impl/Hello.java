package lib.impl;

public class Hello implements lib.Greeting {
    public String text() {
        return "hello from the service of module lib";
    }
}
