import java.lang.reflect.Field;
import java.lang.reflect.Method;

// What the main JAR's manifest grants the class path's unnamed module: deep
// reflection into java.lang (Add-Opens), a package java.base does not export
// (Add-Exports), and native access (Enable-Native-Access, Java 22 and later).
public class ManifestApp {
    public static void main(String[] args) throws Exception {
        boolean opened;
        try {
            Field value = String.class.getDeclaredField("value");
            value.setAccessible(true);
            opened = true;
        } catch (RuntimeException e) {
            opened = false;
        }
        System.out.println("java.lang opened: " + opened);

        boolean exported;
        try {
            Class.forName("jdk.internal.misc.VM").getMethod("initLevel").invoke(null);
            exported = true;
        } catch (IllegalAccessException e) {
            exported = false;
        }
        System.out.println("jdk.internal.misc exported: " + exported);

        String nativeAccess;
        try {
            Method enabled = Module.class.getMethod("isNativeAccessEnabled");
            nativeAccess = String.valueOf(enabled.invoke(ManifestApp.class.getModule()));
        } catch (NoSuchMethodException e) {
            nativeAccess = "not on this runtime";
        }
        System.out.println("native access: " + nativeAccess);
    }
}
