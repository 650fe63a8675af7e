module app {
    requires lib;
    uses lib.Greeting;
}
