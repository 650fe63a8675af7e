module lib {
    exports lib;
    provides lib.Greeting with lib.impl.Hello;
}
