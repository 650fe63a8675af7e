#ifndef KESTREL_STANDIN_H
#define KESTREL_STANDIN_H

// The stand-in VM's internals: a tiny object model, the threads that know the
// VM, and the hooks back into the program that created it. Objects are never
// freed; the VM lives as long as the test process.
#include <jni.h>
#include <windows.h>

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

namespace standin {

struct Class;
struct Script;
struct Thread;

enum class Kind { plain, classMirror, string, objectArray, fileStream, printStream, throwable };

struct Object {
    Class* type = nullptr;
    Kind kind = Kind::plain;
    std::u16string text;            // a String's characters, a Throwable's message
    bool hasText = false;           // a Throwable's message is not null
    Class* mirrored = nullptr;      // the class a Class object stands for
    std::vector<Object*> elements;  // an object array's elements
    Class* elementType = nullptr;
    HANDLE file = INVALID_HANDLE_VALUE;  // a FileOutputStream's handle
    bool append = false;
    Object* target = nullptr;       // a PrintStream's underlying stream
    UINT codePage = CP_ACP;         // a PrintStream's charset
    std::vector<std::string> frames;  // a Throwable's stack trace, "at ..." texts
    Object* cause = nullptr;
};

struct Thread;
using NativeMethod = jvalue (*)(Thread& thread, Object* self, const jvalue* args);

struct Method {
    Class* owner = nullptr;
    std::string name;
    std::string descriptor;
    bool isStatic = false;
    NativeMethod body = nullptr;  // null: the scripted main of the owner
};

struct Class {
    std::string name;  // slash form
    Class* super = nullptr;
    std::vector<std::unique_ptr<Method>> methods;
    Object* mirror = nullptr;
    std::shared_ptr<Script> script;  // an application class's scripted main
};

// A JNI reference: local ones belong to one thread, global ones to none.
struct Reference {
    Object* object;
    Thread* owner;
    bool live;
};

struct EnvHolder {
    JNIEnv_ env;
    Thread* thread;
};

struct Thread {
    EnvHolder holder;
    std::string name;
    bool daemon = false;
    Object* pending = nullptr;
    std::vector<Reference*> locals;
    int callDepth = 0;  // Java frames on this thread's stack
    std::vector<size_t> localFrames;  // PushLocalFrame marks in locals
};

// --- vm.cpp: the VM as a whole --------------------------------------------
Thread* currentThread();
Thread* newThread(const std::string& name, bool daemon);  // counted as live at once
void bindThread(Thread* thread);                            // makes it the caller's
Thread* attachThread(const std::string& name, bool daemon);
void detachThread(Thread* thread);
Thread* threadOf(JNIEnv* env, const char* function);
std::string nextThreadName();
JavaVM* javaVm();
std::string property(const std::string& key, bool* found = nullptr);
// The directory java.io.File resolves relative names against: user.dir as it
// was when the VM was created (Java 11 and later read it once).
const std::string& relativeNameDirectory();
void setProperty(const std::string& key, const std::string& value);
std::vector<std::pair<std::string, std::string>> propertiesWithPrefix(const std::string& prefix);
const std::vector<std::wstring>& classPath();
[[noreturn]] void systemExit(jint status);
[[noreturn]] void fatalError(const std::string& text);
[[noreturn]] void abortVm();
[[noreturn]] void misuse(const char* format, ...);
jint vmPrintf(const char* format, ...);
void trace(const char* format, ...);
Object*& standardOut();
Object*& standardErr();

// --- objects.cpp: classes, objects, references, exceptions -----------------
void bootClasses();
Class* findLoadedClass(const std::string& name);
Class* loadClass(Thread& thread, const std::string& name);  // null: exception pending
Class* defineClass(const std::string& name, Class* super);
Method* findMethod(Class* type, const std::string& name, const std::string& descriptor, bool isStatic);
bool isSubclass(Class* type, Class* ancestor);
// OutputStream.close() of stream (a PrintStream closes what it wraps).
void closeStream(Object* stream);
Object* newString(const std::u16string& text);
Object* newString(const std::string& utf8);
std::string toUtf8(const std::u16string& text);
std::u16string fromUtf8(const std::string& text);
void throwNew(Thread& thread, const char* className, const std::string& message);
void throwNew(Thread& thread, const char* className);
jobject newLocal(Thread& thread, Object* object);
jobject newGlobal(Object* object);
Object* resolve(Thread& thread, jobject reference, const char* function);
void writeText(Object* stream, const std::u16string& text);
void printStackTrace(Object* throwable, Object* stream);
Object* newPrintStreamOnHandle(HANDLE handle);

// --- class_path.cpp: class files from java.class.path ----------------------
bool readClassFile(const std::string& name, std::string& content, std::string& where);
// A stored entry of a JAR/ZIP file; false when absent or unreadable.
bool readArchiveEntry(const std::wstring& path, const std::string& entryName, std::string& content);

// --- launcher_helper.cpp: the runtime's launcher protocol ---------------------
// The class, or null with NoClassDefFoundError pending on a VM without it.
Class* launcherHelperClass(Thread& thread);
// A static boolean field of the protocol, or null with NoSuchFieldError pending.
jfieldID staticBooleanField(Thread& thread, Class* type, const std::string& name, const std::string& signature);
jboolean staticBooleanValue(jfieldID field);
// sun/instrument/InstrumentationImpl with loadAgent, or null with
// NoClassDefFoundError pending on a VM without the protocol.
Class* instrumentationClass(Thread& thread);
void addMethod(Class* type, const char* name, const char* descriptor, bool isStatic, NativeMethod body);

// --- script.cpp: scripted application classes --------------------------------
std::shared_ptr<Script> parseScript(const std::string& className, const std::string& content,
                                    std::string& error);
std::string mainForm(const Script& script);  // "static", "instance" or "none"
// The static void NAME(String[]) methods that `method NAME` blocks declare.
std::vector<std::string> scriptMethods(const Script& script);
// Runs main, or the method block of that name, of a scripted class.
void runScriptMethod(Thread& thread, Class* type, const std::string& method, Object* args);

}  // namespace standin

#endif
