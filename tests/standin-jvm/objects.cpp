// Classes and objects of the stand-in VM: the library classes the launcher
// uses, references, exceptions and stack traces, and the output streams.
#include "standin.h"

#include <cstring>
#include <map>

namespace standin {

// Follows the chain of print streams down to the stream that holds the handle, so closing
// System.out closes the underlying file rather than only its wrapper.
void closeStream(Object* stream) {
    while (stream->kind == Kind::printStream && stream->target) stream = stream->target;
    if (stream->file != INVALID_HANDLE_VALUE) CloseHandle(stream->file);
    // Marks the handle invalid so that a second close does nothing and later writes through any
    // wrapper are dropped by writeText's early return.
    stream->file = INVALID_HANDLE_VALUE;
}

namespace {

// Guards the classes map. Readers take it shared and definers take it exclusive.
SRWLOCK classLock = SRWLOCK_INIT;
// Maps a slash-separated internal name such as "java/lang/String" to its class. An entry is never
// replaced once inserted.
std::map<std::string, Class*> classes;
// Set once by bootClasses. Every string that newString makes gets this class as its type.
Class* stringClass;

Object* argument(const jvalue* args, int index) { return reinterpret_cast<Object*>(args[index].l); }

// Wraps an object pointer as the jobject result of a native method body; a null object gives a
// null result.
jvalue objectResult(Object* object) {
    jvalue value{};
    value.l = reinterpret_cast<jobject>(object);
    return value;
}

jvalue voidResult() { return jvalue{}; }

}  // namespace

// Appends to the class's own method list. findMethod searches the lists in order, so the first
// method added with a given name and descriptor is the one found.
void addMethod(Class* type, const char* name, const char* descriptor, bool isStatic, NativeMethod body) {
    auto method = std::make_unique<Method>();
    method->owner = type;
    method->name = name;
    method->descriptor = descriptor;
    method->isStatic = isStatic;
    method->body = body;
    type->methods.push_back(std::move(method));
}

namespace {

// Turns an internal name into the dotted form Java shows, e.g. "java/lang/String" becomes
// "java.lang.String".
std::string dotted(const std::string& name) {
    std::string text = name;
    for (char& c : text)
        if (c == '/') c = '.';
    return text;
}

// Builds the first line of a stack trace, e.g. "java.lang.NullPointerException: key can't be
// null". The ": message" part appears only when a message was set, so a null message prints the
// bare class name.
std::u16string throwableText(Object* throwable) {
    std::u16string text = fromUtf8(dotted(throwable->type->name));
    if (throwable->hasText) text += u": " + throwable->text;
    return text;
}

// --- java.lang.System ------------------------------------------------------

bool checkKey(Thread& thread, Object* key) {
    if (!key) {
        throwNew(thread, "java/lang/NullPointerException", "key can't be null");
        return false;
    }
    // An empty key is refused with IllegalArgumentException after the null check, matching the
    // order of the two checks in System.
    if (key->text.empty()) {
        throwNew(thread, "java/lang/IllegalArgumentException", "key can't be empty");
        return false;
    }
    return true;
}

jvalue systemSetProperty(Thread& thread, Object*, const jvalue* args) {
    Object* key = argument(args, 0);
    Object* value = argument(args, 1);
    if (!checkKey(thread, key)) return voidResult();
    if (!value) {
        throwNew(thread, "java/lang/NullPointerException");
        return voidResult();
    }
    // Set by property to say whether the key existed; this separates an unset property from one
    // set to an empty string.
    bool found;
    std::string previous = property(toUtf8(key->text), &found);
    setProperty(toUtf8(key->text), toUtf8(value->text));
    trace("property %s=%s", toUtf8(key->text).c_str(), toUtf8(value->text).c_str());
    // Returns the previous value, or null when the key was not set before.
    return objectResult(found ? newString(previous) : nullptr);
}

jvalue systemGetProperty(Thread& thread, Object*, const jvalue* args) {
    Object* key = argument(args, 0);
    if (!checkKey(thread, key)) return voidResult();
    bool found;
    std::string value = property(toUtf8(key->text), &found);
    return objectResult(found ? newString(value) : nullptr);
}

jvalue systemGetPropertyWithDefault(Thread& thread, Object* self, const jvalue* args) {
    jvalue value = systemGetProperty(thread, self, args);
    // The default is returned only when the lookup found nothing and threw nothing, so a null or
    // empty key still raises its exception instead of quietly giving the default.
    return value.l || thread.pending ? value : objectResult(argument(args, 1));
}

// Replaces the shared stream that writeText users such as printStackTrace and the launcher helper
// write to. A null argument is stored as it is, and writeText then drops all output.
jvalue systemSetOut(Thread&, Object*, const jvalue* args) {
    standardOut() = argument(args, 0);
    trace("set-out");
    return voidResult();
}

jvalue systemSetErr(Thread&, Object*, const jvalue* args) {
    standardErr() = argument(args, 0);
    trace("set-err");
    return voidResult();
}

// systemExit does not return, so no jvalue is produced.
jvalue systemExitMethod(Thread&, Object*, const jvalue* args) { systemExit(args[0].i); }

jvalue systemLineSeparator(Thread&, Object*, const jvalue*) { return objectResult(newString(std::string("\r\n"))); }

// --- java.lang.Throwable -----------------------------------------------------

jvalue throwableInit(Thread&, Object*, const jvalue*) { return voidResult(); }

// A null message leaves hasText false, so getMessage later returns null and toString prints no ":
// " suffix.
jvalue throwableInitMessage(Thread&, Object* self, const jvalue* args) {
    if (Object* message = argument(args, 0)) {
        self->text = message->text;
        self->hasText = true;
    }
    return voidResult();
}

jvalue throwableInitMessageCause(Thread& thread, Object* self, const jvalue* args) {
    throwableInitMessage(thread, self, args);
    // Stores the cause even when it is null. printStackTrace follows this link to print its
    // "Caused by:" sections.
    self->cause = argument(args, 1);
    return voidResult();
}

// Each call makes a new String object from the stored text.
jvalue throwableGetMessage(Thread&, Object* self, const jvalue*) {
    return objectResult(self->hasText ? newString(self->text) : nullptr);
}

jvalue throwableToString(Thread&, Object* self, const jvalue*) { return objectResult(newString(throwableText(self))); }

jvalue throwablePrintStackTrace(Thread&, Object* self, const jvalue*) {
    printStackTrace(self, standardErr());
    return voidResult();
}

// --- java.io streams -----------------------------------------------------------

// Opens the name as java.io.FileOutputStream does on Windows.
jvalue fileStreamInit(Thread& thread, Object* self, const jvalue* args) {
    Object* name = argument(args, 0);
    if (!name) {
        throwNew(thread, "java/lang/NullPointerException");
        return voidResult();
    }
    // Any nonzero jboolean counts as true.
    bool append = args[1].z != JNI_FALSE;
    // Widens each UTF-16 unit to a wchar_t, which on Windows is also 16 bits, so the path keeps
    // its code units unchanged.
    std::wstring path(name->text.begin(), name->text.end());
    trace("file-open %s append=%d", toUtf8(name->text).c_str(), append ? 1 : 0);
    // A path with an embedded NUL would be cut short by CreateFileW, so it is refused first with
    // the message the runtime gives.
    if (path.find(L'\0') != std::wstring::npos) {
        throwNew(thread, "java/io/FileNotFoundException", "Invalid file path");
        return voidResult();
    }
    // Append mode opens the file or creates it if missing, while other modes create it or truncate
    // it to zero length. Other handles may still read and write it.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        char reason[512] = "";
        // Fetches the system's text for the error code in the default language. A failure leaves
        // reason empty, which leads to the numeric fallback below.
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, reason,
                       sizeof reason, nullptr);
        std::string text = reason;
        while (!text.empty() && strchr("\r\n .", text.back())) text.pop_back();
        // E.g. a message ending "denied.\r\n" has its trailing period, CR and LF cut off first.
        // When nothing is left, the text becomes "error 5" for code 5.
        if (text.empty()) text = "error " + std::to_string(error);
        throwNew(thread, "java/io/FileNotFoundException", toUtf8(name->text) + " (" + text + ")");
        return voidResult();
    }
    self->file = file;
    self->append = append;
    return voidResult();
}

// The one-argument constructor calls the two-argument one with append set to false, so the file is
// truncated.
jvalue fileStreamInitTruncating(Thread& thread, Object* self, const jvalue* args) {
    jvalue withFlag[2] = {args[0], jvalue{}};
    withFlag[1].z = JNI_FALSE;
    return fileStreamInit(thread, self, withFlag);
}

// Registered on OutputStream, so it applies to file streams and print streams alike through
// findMethod's walk up the superclasses.
jvalue streamClose(Thread&, Object* self, const jvalue*) {
    closeStream(self);
    return voidResult();
}

jvalue streamFlush(Thread&, Object*, const jvalue*) { return voidResult(); }

// The print stream only records its target. Writes follow target links down to the stream that
// holds the handle.
jvalue printStreamInit(Thread& thread, Object* self, const jvalue* args) {
    Object* target = argument(args, 0);
    if (!target) {
        throwNew(thread, "java/lang/NullPointerException", "Null output stream");
        return voidResult();
    }
    self->target = target;
    // Streams that the program builds itself encode in the ANSI code page. Only streams from
    // newPrintStreamOnHandle may use the console's code page.
    self->codePage = CP_ACP;
    return voidResult();
}

// A null string prints as "null", as PrintStream.print does.
jvalue printStreamPrint(Thread&, Object* self, const jvalue* args) {
    Object* text = argument(args, 0);
    writeText(self, text ? text->text : u"null");
    return voidResult();
}

jvalue printStreamPrintln(Thread&, Object* self, const jvalue* args) {
    Object* text = argument(args, 0);
    writeText(self, (text ? text->text : u"null") + u"\r\n");
    return voidResult();
}

jvalue printStreamNewLine(Thread&, Object* self, const jvalue*) {
    writeText(self, u"\r\n");
    return voidResult();
}

jvalue objectInit(Thread&, Object*, const jvalue*) { return voidResult(); }

// classes.at throws std::out_of_range when the superclass is not yet defined, so every superclass
// must be booted before its subclasses.
Class* bootClass(const char* name, const char* super) {
    return defineClass(name, super ? classes.at(super) : nullptr);
}

// Gives each listed exception the same three constructors as Throwable. They are added again
// rather than inherited because findMethod does not look up constructors in superclasses.
void bootThrowable(const char* name, const char* super) {
    Class* type = bootClass(name, super);
    addMethod(type, "<init>", "()V", false, throwableInit);
    addMethod(type, "<init>", "(Ljava/lang/String;)V", false, throwableInitMessage);
    addMethod(type, "<init>", "(Ljava/lang/String;Ljava/lang/Throwable;)V", false, throwableInitMessageCause);
}

}  // namespace

// Idempotent: a second call sees a non-empty map and returns at once.
void bootClasses() {
    AcquireSRWLockExclusive(&classLock);
    // The lock is released before booting, so two threads calling at the same moment could both
    // see the map as empty.
    bool booted = !classes.empty();
    ReleaseSRWLockExclusive(&classLock);
    if (booted) return;
    Class* object = bootClass("java/lang/Object", nullptr);
    addMethod(object, "<init>", "()V", false, objectInit);
    // Object's mirror was made before java/lang/Class existed, so defineClass left its type null
    // and it is patched here. Classes defined later get java/lang/Class as their mirror's type
    // directly.
    object->mirror->type = bootClass("java/lang/Class", "java/lang/Object");
    stringClass = bootClass("java/lang/String", "java/lang/Object");
    Class* system = bootClass("java/lang/System", "java/lang/Object");
    addMethod(system, "setProperty", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;", true, systemSetProperty);
    addMethod(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;", true, systemGetProperty);
    addMethod(system, "getProperty", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;", true,
              systemGetPropertyWithDefault);
    addMethod(system, "setOut", "(Ljava/io/PrintStream;)V", true, systemSetOut);
    addMethod(system, "setErr", "(Ljava/io/PrintStream;)V", true, systemSetErr);
    addMethod(system, "exit", "(I)V", true, systemExitMethod);
    addMethod(system, "lineSeparator", "()Ljava/lang/String;", true, systemLineSeparator);

    Class* throwable = bootClass("java/lang/Throwable", "java/lang/Object");
    addMethod(throwable, "<init>", "()V", false, throwableInit);
    addMethod(throwable, "<init>", "(Ljava/lang/String;)V", false, throwableInitMessage);
    addMethod(throwable, "<init>", "(Ljava/lang/String;Ljava/lang/Throwable;)V", false, throwableInitMessageCause);
    addMethod(throwable, "getMessage", "()Ljava/lang/String;", false, throwableGetMessage);
    addMethod(throwable, "toString", "()Ljava/lang/String;", false, throwableToString);
    addMethod(throwable, "printStackTrace", "()V", false, throwablePrintStackTrace);
    // Each row names a class and its superclass. The rows are ordered so that every superclass
    // appears before it is used, as bootClass requires.
    const char* const throwables[][2] = {
        {"java/lang/Exception", "java/lang/Throwable"},
        {"java/lang/Error", "java/lang/Throwable"},
        {"java/lang/RuntimeException", "java/lang/Exception"},
        {"java/lang/ReflectiveOperationException", "java/lang/Exception"},
        {"java/lang/ClassNotFoundException", "java/lang/ReflectiveOperationException"},
        {"java/lang/InterruptedException", "java/lang/Exception"},
        {"java/io/IOException", "java/lang/Exception"},
        {"java/io/FileNotFoundException", "java/io/IOException"},
        {"java/lang/IllegalArgumentException", "java/lang/RuntimeException"},
        {"java/lang/IllegalStateException", "java/lang/RuntimeException"},
        {"java/lang/NullPointerException", "java/lang/RuntimeException"},
        {"java/lang/UnsupportedOperationException", "java/lang/RuntimeException"},
        {"java/lang/IndexOutOfBoundsException", "java/lang/RuntimeException"},
        {"java/lang/ArrayIndexOutOfBoundsException", "java/lang/IndexOutOfBoundsException"},
        {"java/lang/ArrayStoreException", "java/lang/RuntimeException"},
        {"java/lang/NegativeArraySizeException", "java/lang/RuntimeException"},
        {"java/lang/InstantiationException", "java/lang/ReflectiveOperationException"},
        {"java/lang/LinkageError", "java/lang/Error"},
        {"java/lang/NoClassDefFoundError", "java/lang/LinkageError"},
        {"java/lang/ClassFormatError", "java/lang/LinkageError"},
        {"java/lang/IncompatibleClassChangeError", "java/lang/LinkageError"},
        {"java/lang/NoSuchMethodError", "java/lang/IncompatibleClassChangeError"},
        {"java/lang/InstantiationError", "java/lang/IncompatibleClassChangeError"},
        {"java/lang/VirtualMachineError", "java/lang/Error"},
        {"java/lang/OutOfMemoryError", "java/lang/VirtualMachineError"},
        {"java/lang/InternalError", "java/lang/VirtualMachineError"},
        {"java/lang/AssertionError", "java/lang/Error"},
    };
    for (const auto& entry : throwables) bootThrowable(entry[0], entry[1]);

    Class* outputStream = bootClass("java/io/OutputStream", "java/lang/Object");
    addMethod(outputStream, "flush", "()V", false, streamFlush);
    addMethod(outputStream, "close", "()V", false, streamClose);
    Class* fileStream = bootClass("java/io/FileOutputStream", "java/io/OutputStream");
    addMethod(fileStream, "<init>", "(Ljava/lang/String;Z)V", false, fileStreamInit);
    addMethod(fileStream, "<init>", "(Ljava/lang/String;)V", false, fileStreamInitTruncating);
    bootClass("java/io/FilterOutputStream", "java/io/OutputStream");
    Class* printStream = bootClass("java/io/PrintStream", "java/io/FilterOutputStream");
    addMethod(printStream, "<init>", "(Ljava/io/OutputStream;)V", false, printStreamInit);
    addMethod(printStream, "print", "(Ljava/lang/String;)V", false, printStreamPrint);
    addMethod(printStream, "println", "(Ljava/lang/String;)V", false, printStreamPrintln);
    addMethod(printStream, "println", "()V", false, printStreamNewLine);
}

// Each class gets a Class object as its mirror, and the two point at each other through mirrored
// and mirror.
Class* defineClass(const std::string& name, Class* super) {
    auto* type = new Class;
    type->name = name;
    type->super = super;
    auto* mirror = new Object;
    mirror->kind = Kind::classMirror;
    mirror->mirrored = type;
    type->mirror = mirror;
    AcquireSRWLockExclusive(&classLock);
    // This is null only for classes defined before java/lang/Class, which in practice is
    // java/lang/Object alone.
    mirror->type = classes.count("java/lang/Class") ? classes["java/lang/Class"] : nullptr;
    auto inserted = classes.emplace(name, type);
    ReleaseSRWLockExclusive(&classLock);
    // When the name was already defined, emplace keeps the existing entry and that class is
    // returned, so callers always get the class held in the map.
    return inserted.first->second;
}

Class* findLoadedClass(const std::string& name) {
    AcquireSRWLockShared(&classLock);
    auto entry = classes.find(name);
    Class* type = entry == classes.end() ? nullptr : entry->second;
    ReleaseSRWLockShared(&classLock);
    return type;
}

// A class counts as its own subclass. A null type gives false.
bool isSubclass(Class* type, Class* ancestor) {
    for (; type; type = type->super)
        if (type == ancestor) return true;
    return false;
}

namespace {

// Assumes loadLock is held, so a class is looked up, read and defined in one step.
Class* loadClassOnce(Thread& thread, const std::string& name) {
    if (Class* type = findLoadedClass(name)) return type;
    // Refuses dotted names, array descriptors and names with a leading or trailing slash, e.g.
    // "a.B", "[I" or "/B".
    bool illegal = name.empty() || name.find('.') != std::string::npos || name[0] == '[' || name[0] == '/' ||
                   name.back() == '/';
    // These two are special-cased before the library-prefix check below, so they load even though
    // they start with "sun/". Whether they exist depends on the protocol property.
    if (name == "sun/launcher/LauncherHelper") return launcherHelperClass(thread);
    if (name == "sun/instrument/InstrumentationImpl") return instrumentationClass(thread);
    // Library classes not defined at boot cannot be read from class files, so asking for one is
    // reported as misuse rather than as a missing class.
    static const char* const libraryPrefixes[] = {"java/", "javax/", "jdk/", "sun/"};
    for (const char* prefix : libraryPrefixes)
        if (!illegal && name.compare(0, strlen(prefix), prefix) == 0)
            misuse("FindClass(\"%s\"): that library class is not part of the stand-in VM", name.c_str());
    std::string content, where;
    // A missing class is reported as NoClassDefFoundError caused by ClassNotFoundException, with
    // fixed frames so the printed trace looks like the runtime's.
    if (illegal || !readClassFile(name, content, where)) {
        throwNew(thread, "java/lang/ClassNotFoundException", dotted(name));
        // Kept before the second throwNew, which replaces thread.pending, so the first exception
        // can be attached as the cause.
        Object* cause = thread.pending;
        cause->frames = {"java.base/jdk.internal.loader.BuiltinClassLoader.loadClass(BuiltinClassLoader.java:641)",
                         "java.base/jdk.internal.loader.ClassLoaders$AppClassLoader.loadClass(ClassLoaders.java:188)",
                         "java.base/java.lang.ClassLoader.loadClass(ClassLoader.java:520)"};
        throwNew(thread, "java/lang/NoClassDefFoundError", name);
        thread.pending->cause = cause;
        return nullptr;
    }
    std::string error;
    std::shared_ptr<Script> script = parseScript(name, content, error);
    if (!script) {
        // An error containing "(wrong name: " means the file named a different class. This is
        // reported as NoClassDefFoundError with the parser's text, and any other parse error as
        // ClassFormatError prefixed with the file's location.
        if (error.find("(wrong name: ") != std::string::npos)
            throwNew(thread, "java/lang/NoClassDefFoundError", error);
        else
            throwNew(thread, "java/lang/ClassFormatError", where + ": " + error);
        return nullptr;
    }
    trace("load-class %s from %s", name.c_str(), where.c_str());
    Class* type = defineClass(name, findLoadedClass("java/lang/Object"));
    type->script = script;
    addMethod(type, "<init>", "()V", false, objectInit);
    // A static main is registered as a static method and an instance main as an instance method,
    // both with the String[] descriptor. A class without main gets neither.
    if (mainForm(*script) != "none")
        addMethod(type, "main", "([Ljava/lang/String;)V", mainForm(*script) == "static", nullptr);
    // Each method the script defines is registered as static and taking String[], with no native
    // body.
    for (const std::string& method : scriptMethods(*script))
        addMethod(type, method.c_str(), "([Ljava/lang/String;)V", true, nullptr);
    return type;
}

}  // namespace

// One class loads at a time, so that racing threads define it once.
Class* loadClass(Thread& thread, const std::string& name) {
    static SRWLOCK loadLock = SRWLOCK_INIT;
    AcquireSRWLockExclusive(&loadLock);
    Class* type = loadClassOnce(thread, name);
    ReleaseSRWLockExclusive(&loadLock);
    return type;
}

// Walks from the class up through its superclasses. The first method with a matching name and
// descriptor decides the result, so a static-ness mismatch there gives null instead of searching
// further up.
Method* findMethod(Class* type, const std::string& name, const std::string& descriptor, bool isStatic) {
    for (Class* current = type; current; current = current->super) {
        for (auto& method : current->methods)
            if (method->name == name && method->descriptor == descriptor) return method->isStatic == isStatic ? method.get() : nullptr;
        if (name == "<init>") break;  // constructors are not inherited
    }
    return nullptr;
}

Object* newString(const std::u16string& text) {
    auto* string = new Object;
    string->type = stringClass;
    string->kind = Kind::string;
    string->text = text;
    return string;
}

Object* newString(const std::string& utf8) { return newString(fromUtf8(utf8)); }

// Unpaired surrogates are not combined and come out as three-byte sequences. No input is rejected.
std::string toUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Joins a high and low surrogate pair into one code point, e.g. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, which is then written as four bytes.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Reads standard and modified UTF-8 alike (C0 80 is a NUL character).
std::u16string fromUtf8(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = text[i];
        // The lead byte alone gives the sequence length. A stray continuation byte (80 to BF)
        // gives -1 and becomes U+FFFD.
        int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        // A sequence cut short by the end of the text yields U+FFFD for its lead byte, and
        // decoding resumes at the next byte.
        if (extra < 0 || i + extra >= text.size()) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits, e.g. C3 A9 gives (0xC3 & 0x1F) << 6 | 0x29 = 0xE9.
        // Continuation bytes are masked but not checked.
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += extra + 1;
        // Code points above the BMP are split back into a surrogate pair, the reverse of toUtf8.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

// The message is always marked present, even when it is empty.
void throwNew(Thread& thread, const char* className, const std::string& message) {
    throwNew(thread, className);
    thread.pending->text = fromUtf8(message);
    thread.pending->hasText = true;
}

// Replaces any exception already pending on the thread.
void throwNew(Thread& thread, const char* className) {
    Class* type = findLoadedClass(className);
    // An exception class not booted is defined on demand as a subclass of RuntimeException, so any
    // name can be thrown.
    if (!type) type = defineClass(className, findLoadedClass("java/lang/RuntimeException"));
    auto* throwable = new Object;
    throwable->type = type;
    throwable->kind = Kind::throwable;
    thread.pending = throwable;
}

// Null objects get a null handle rather than a reference. Each local reference is recorded in the
// thread's locals list and is tied to that thread for resolve's checks.
jobject newLocal(Thread& thread, Object* object) {
    if (!object) return nullptr;
    auto* reference = new Reference{object, &thread, true};
    thread.locals.push_back(reference);
    return reinterpret_cast<jobject>(reference);
}

jobject newGlobal(Object* object) {
    if (!object) return nullptr;
    // Owner is null, so resolve accepts this reference on any thread.
    return reinterpret_cast<jobject>(new Reference{object, nullptr, true});
}

// A null handle resolves to null. A deleted reference, or a local reference used from a thread
// other than its owner, is reported through misuse.
Object* resolve(Thread& thread, jobject handle, const char* function) {
    if (!handle) return nullptr;
    auto* reference = reinterpret_cast<Reference*>(handle);
    if (!reference->live) misuse("%s: the reference was deleted or its thread detached", function);
    if (reference->owner && reference->owner != &thread)
        misuse("%s: a local reference of thread \"%s\" used on thread \"%s\"", function, reference->owner->name.c_str(),
               thread.name.c_str());
    return reference->object;
}

// A PrintStream encodes characters with its charset and writes them at once;
// write failures are swallowed, as PrintStream does.
void writeText(Object* stream, const std::u16string& text) {
    // Null streams, which setOut or setErr may have stored, and empty text write nothing.
    if (!stream || text.empty()) return;
    Object* sink = stream;
    while (sink->kind == Kind::printStream && sink->target) sink = sink->target;
    if (sink->file == INVALID_HANDLE_VALUE || sink->file == nullptr) return;
    // The code page comes from the outermost print stream, not from the stream that holds the
    // handle.
    UINT codePage = stream->kind == Kind::printStream ? stream->codePage : CP_ACP;
    std::wstring wide(text.begin(), text.end());
    // The first call only measures. A failed conversion gives size 0 and an empty write.
    int size = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size : 0, '\0');
    if (size > 0) WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &bytes[0], size, nullptr, nullptr);
    OVERLAPPED atEnd{};
    // With both offset halves set to 0xFFFFFFFF, WriteFile writes at the current end of file, so
    // append streams add to the end even when others write the file too.
    atEnd.Offset = atEnd.OffsetHigh = 0xFFFFFFFF;
    DWORD written;
    // The result and the written count are ignored, so write failures never reach the caller.
    WriteFile(sink->file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, sink->append ? &atEnd : nullptr);
}

// Prints the throwable, then each cause in turn under "Caused by:", with each frame as a
// tab-indented "at" line. The whole trace goes out in one write.
void printStackTrace(Object* throwable, Object* stream) {
    std::u16string text;
    for (Object* current = throwable; current; current = current->cause) {
        if (current != throwable) text += u"Caused by: ";
        text += throwableText(current) + u"\r\n";
        for (const std::string& frame : current->frames) text += u"\tat " + fromUtf8(frame) + u"\r\n";
    }
    writeText(stream, text);
}

// Wraps an existing OS handle in a PrintStream over a FileOutputStream. The handle is not
// duplicated, and closing the stream closes it.
Object* newPrintStreamOnHandle(HANDLE handle) {
    auto* file = new Object;
    file->type = findLoadedClass("java/io/FileOutputStream");
    file->kind = Kind::fileStream;
    // A null handle is stored as INVALID_HANDLE_VALUE so that writes are dropped.
    file->file = handle ? handle : INVALID_HANDLE_VALUE;
    auto* print = new Object;
    print->type = findLoadedClass("java/io/PrintStream");
    print->kind = Kind::printStream;
    print->target = file;
    DWORD mode;
    // Console output uses the console's code page, everything else the ANSI one.
    print->codePage = GetConsoleMode(handle, &mode) ? GetConsoleOutputCP() : CP_ACP;
    // The console check depends on GetConsoleMode succeeding, which it does only for console
    // handles; files and pipes get the ANSI code page.
    return print;
}

}  // namespace standin
