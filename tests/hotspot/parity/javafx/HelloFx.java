import javafx.application.Application;
import javafx.application.Platform;
import javafx.stage.Stage;

// A JavaFX application without main: the runtime's launcher protocol starts
// it through the JavaFX toolkit, which calls start on its own thread.
public class HelloFx extends Application {
    @Override
    public void start(Stage stage) {
        System.out.println("start on " + Thread.currentThread().getName() + ": " + getParameters().getRaw());
        Platform.exit();
    }
}
