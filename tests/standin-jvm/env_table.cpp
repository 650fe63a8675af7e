// The JNIEnv function table. Entries this VM implements keep their JNI
// meaning and check their use strictly; every other entry ends the process
// with a message that names it.
#include "standin.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace standin {

namespace {

// One name per table slot, in slot order, so a trap can name the JNI function it stands in for.
const char* const slotNames[] = {
#include "env_slot_names.inc"
};
// Counts slots by dividing the table's size by a pointer's size, so every member of
// JNINativeInterface_ must be pointer-sized; the static_assert catches a names list of the wrong
// length.
constexpr size_t slotCount = sizeof(JNINativeInterface_) / sizeof(void*);
static_assert(sizeof slotNames / sizeof *slotNames == slotCount, "the slot names match jni.h");

// Each slot gets its own instantiation, so the slot number is known at compile time without any
// extra data.
template <size_t slot>
void JNICALL unimplemented() {
    misuse("JNI function %s is not implemented by the stand-in VM", slotNames[slot]);
}

// The fold expression writes the trap for every index from 0 to slotCount - 1; buildTable then
// overwrites the slots this VM implements.
template <size_t... slots>
void fillWithTraps(void** table, std::index_sequence<slots...>) {
    ((table[slots] = reinterpret_cast<void*>(&unimplemented<slots>)), ...);
}

// Every entry starts here: the environment must be the caller's, and only
// the few entries that JNI allows may run while an exception is pending.
Thread& enter(JNIEnv* env, const char* function, bool allowedWithPendingException = false) {
    // threadOf checks that env belongs to the calling thread; the pending check then rejects most
    // calls made before the native code has cleared an exception.
    Thread* thread = threadOf(env, function);
    if (thread->pending && !allowedWithPendingException) misuse("%s called while an exception is pending", function);
    return *thread;
}

// The handle must resolve to a class mirror; the result is the Class it mirrors, not the mirror
// object.
Class* classArgument(Thread& thread, jclass handle, const char* function) {
    Object* object = resolve(thread, handle, function);
    if (!object || object->kind != Kind::classMirror) misuse("%s: the class argument is not a class", function);
    return object->mirrored;
}

// A jmethodID is the Method pointer itself, as methodId returns it, so no table lookup is needed.
Method* methodArgument(jmethodID id, const char* function) {
    if (!id) misuse("%s: null method ID", function);
    return reinterpret_cast<Method*>(id);
}

// Walks a method descriptor and gives one type letter per parameter, with arrays reported as 'L';
// result receives the return letter. E.g. (I[Ljava/lang/String;J)Z gives I, L, J and result Z.
std::vector<char> parameterKinds(const std::string& descriptor, char& result) {
    std::vector<char> kinds;
    size_t i = 1;
    auto skipType = [&](size_t at) {
        while (descriptor[at] == '[') ++at;
        // For an object type, skipping jumps to its ';'; the lambda then returns the index after
        // it, where the next parameter starts.
        if (descriptor[at] == 'L') at = descriptor.find(';', at);
        return at + 1;
    };
    while (i < descriptor.size() && descriptor[i] != ')') {
        char kind = descriptor[i] == '[' ? 'L' : descriptor[i];
        kinds.push_back(kind);
        i = skipType(i);
    }
    // i rests on ')', so i + 1 is the return type; an array return counts as 'L' like an object.
    result = descriptor[i + 1] == '[' ? 'L' : descriptor[i + 1];
    return kinds;
}

// Passes a resolved Object* where a jvalue wants a jobject; it is not a JNI reference and must
// never be handed back to native code.
jobject raw(Object* object) { return reinterpret_cast<jobject>(object); }

// Arguments reach a method body with references already resolved.
std::vector<jvalue> readArguments(Thread& thread, Method* method, const jvalue* given, va_list* list,
                                  const char* function) {
    char result;
    std::vector<char> kinds = parameterKinds(method->descriptor, result);
    // One spare zeroed slot keeps arguments[0] valid for methods without parameters, which invoke
    // may read.
    std::vector<jvalue> values(kinds.size() + 1);
    for (size_t i = 0; i < kinds.size(); ++i) {
        jvalue& value = values[i];
        switch (kinds[i]) {
        // A non-null given selects the jvalue array of the A entries; otherwise values come from
        // the va_list, where C promotes float to double and the narrow integer types to int, hence
        // the reads and casts.
        case 'J': value.j = given ? given[i].j : va_arg(*list, jlong); break;
        case 'F': value.f = given ? given[i].f : static_cast<float>(va_arg(*list, double)); break;
        case 'D': value.d = given ? given[i].d : va_arg(*list, double); break;
        case 'L': value.l = raw(resolve(thread, given ? given[i].l : va_arg(*list, jobject), function)); break;
        case 'Z': value.z = given ? given[i].z : static_cast<jboolean>(va_arg(*list, int)); break;
        case 'B': value.b = given ? given[i].b : static_cast<jbyte>(va_arg(*list, int)); break;
        case 'C': value.c = given ? given[i].c : static_cast<jchar>(va_arg(*list, int)); break;
        case 'S': value.s = given ? given[i].s : static_cast<jshort>(va_arg(*list, int)); break;
        default: value.i = given ? given[i].i : static_cast<jint>(va_arg(*list, int)); break;
        }
    }
    return values;
}

// The call depth rises only for the duration of the call. Methods without a native body run
// through runScriptMethod with the first argument as its object, and their result stays zero.
jvalue invoke(Thread& thread, Method* method, Object* self, const std::vector<jvalue>& arguments) {
    trace("call %s.%s%s thread=%s", method->owner->name.c_str(), method->name.c_str(), method->descriptor.c_str(),
          thread.name.c_str());
    ++thread.callDepth;
    jvalue result{};
    if (method->body)
        result = method->body(thread, self, arguments.data());
    else
        runScriptMethod(thread, method->owner, method->name, reinterpret_cast<Object*>(arguments[0].l));
    --thread.callDepth;
    return result;
}

// While an exception is pending the result is dropped and a zero value returned. An object result
// becomes a new local reference in the current frame.
jvalue finish(Thread& thread, char result, jvalue value) {
    if (thread.pending) return jvalue{};
    if (result == 'L') value.l = newLocal(thread, reinterpret_cast<Object*>(value.l));
    return value;
}

void checkResultKind(Method* method, char expected, const char* function) {
    char result;
    parameterKinds(method->descriptor, result);
    bool matches = expected == 'I' ? (result == 'I' || result == 'Z' || result == 'B' || result == 'C' || result == 'S')
                                   : result == expected;
    if (!matches)
        misuse("%s used for %s.%s%s, whose result does not fit", function, method->owner->name.c_str(),
               method->name.c_str(), method->descriptor.c_str());
}

// Checks run before any argument is read: the environment, the class, a static method ID, the
// method belonging to that class or a superclass, and the result kind. Only then is the method
// invoked with no object.
jvalue callStatic(JNIEnv* env, jclass type, jmethodID id, const jvalue* given, va_list* list, char expected,
                  const char* function) {
    Thread& thread = enter(env, function);
    Class* owner = classArgument(thread, type, function);
    Method* method = methodArgument(id, function);
    if (!method->isStatic) misuse("%s used for the instance method %s", function, method->name.c_str());
    if (!isSubclass(owner, method->owner)) misuse("%s: the method does not belong to %s", function, owner->name.c_str());
    checkResultKind(method, expected, function);
    std::vector<jvalue> arguments = readArguments(thread, method, given, list, function);
    return finish(thread, expected, invoke(thread, method, nullptr, arguments));
}

// Mirrors callStatic, but the method must be an instance method and the resolved object's class
// must be its owner or a subclass of it.
jvalue callInstance(JNIEnv* env, jobject self, jmethodID id, const jvalue* given, va_list* list, char expected,
                    const char* function) {
    Thread& thread = enter(env, function);
    Object* object = resolve(thread, self, function);
    if (!object) misuse("%s called with a null object", function);
    Method* method = methodArgument(id, function);
    if (method->isStatic) misuse("%s used for the static method %s", function, method->name.c_str());
    if (!isSubclass(object->type, method->owner)) misuse("%s: the object is not a %s", function, method->owner->name.c_str());
    checkResultKind(method, expected, function);
    std::vector<jvalue> arguments = readArguments(thread, method, given, list, function);
    return finish(thread, expected, invoke(thread, method, object, arguments));
}

// For each scope and result type, generates the variadic, va_list and jvalue-array entries. The
// empty Scope pastes into callDispatch and CallIntMethod, while Static gives callStaticDispatch
// and CallStaticIntMethod. The quoted name goes into error messages.
#define CALLS(Scope, TargetType, Name, Type, kind, convert)                                                         \
    Type JNICALL Call##Scope##Name##Method(JNIEnv* env, TargetType target, jmethodID id, ...) {                    \
        va_list list;                                                                                              \
        va_start(list, id);                                                                                        \
        jvalue r = call##Scope##Dispatch(env, target, id, nullptr, &list, kind, "Call" #Scope #Name "Method");     \
        va_end(list);                                                                                              \
        return convert;                                                                                            \
    }                                                                                                              \
    Type JNICALL Call##Scope##Name##MethodV(JNIEnv* env, TargetType target, jmethodID id, va_list given) {         \
        va_list list;                                                                                              \
        va_copy(list, given);                                                                                      \
        jvalue r = call##Scope##Dispatch(env, target, id, nullptr, &list, kind, "Call" #Scope #Name "MethodV");    \
        va_end(list);                                                                                              \
        return convert;                                                                                            \
    }                                                                                                              \
    Type JNICALL Call##Scope##Name##MethodA(JNIEnv* env, TargetType target, jmethodID id, const jvalue* given) {   \
        jvalue r = call##Scope##Dispatch(env, target, id, given, nullptr, kind, "Call" #Scope #Name "MethodA");    \
        return convert;                                                                                            \
    }

// These two names exist only so the macro's token pasting finds a function for each scope.
jvalue callStaticDispatch(JNIEnv* env, jclass type, jmethodID id, const jvalue* given, va_list* list, char kind,
                          const char* function) {
    return callStatic(env, type, id, given, list, kind, function);
}

jvalue callDispatch(JNIEnv* env, jobject self, jmethodID id, const jvalue* given, va_list* list, char kind,
                    const char* function) {
    return callInstance(env, self, id, given, list, kind, function);
}

// Only void, object, boolean and int calls exist in each scope; calls for other result types keep
// their traps.
CALLS(Static, jclass, Void, void, 'V', (void)r)
CALLS(Static, jclass, Object, jobject, 'L', r.l)
CALLS(Static, jclass, Boolean, jboolean, 'Z', r.z)
CALLS(Static, jclass, Int, jint, 'I', r.i)
CALLS(, jobject, Void, void, 'V', (void)r)
CALLS(, jobject, Object, jobject, 'L', r.l)
CALLS(, jobject, Boolean, jboolean, 'Z', r.z)
CALLS(, jobject, Int, jint, 'I', r.i)

Kind kindOf(Class* type) {
    // The first match wins, so a class's kind follows the order of these checks; classes matching
    // none are plain.
    if (isSubclass(type, findLoadedClass("java/lang/Throwable"))) return Kind::throwable;
    if (isSubclass(type, findLoadedClass("java/io/PrintStream"))) return Kind::printStream;
    if (isSubclass(type, findLoadedClass("java/io/FileOutputStream"))) return Kind::fileStream;
    if (isSubclass(type, findLoadedClass("java/lang/String"))) return Kind::string;
    return Kind::plain;
}

// The method must be a constructor declared by type itself, not one it inherits. The object gets
// its kind before the constructor runs, and it is handed out only if the constructor leaves no
// exception pending.
jobject construct(JNIEnv* env, jclass typeHandle, jmethodID id, const jvalue* given, va_list* list, const char* function) {
    Thread& thread = enter(env, function);
    Class* type = classArgument(thread, typeHandle, function);
    Method* method = methodArgument(id, function);
    if (method->name != "<init>" || method->owner != type) misuse("%s: the method is not a constructor of %s", function, type->name.c_str());
    std::vector<jvalue> arguments = readArguments(thread, method, given, list, function);
    // The abstract java.io.OutputStream cannot be instantiated: an InstantiationException is
    // raised after the arguments are read.
    if (type->name == "java/io/OutputStream") {
        throwNew(thread, "java/lang/InstantiationException", "java.io.OutputStream");
        return nullptr;
    }
    auto* object = new Object;
    object->type = type;
    object->kind = kindOf(type);
    invoke(thread, method, object, arguments);
    return thread.pending ? nullptr : newLocal(thread, object);
}

// The three NewObject forms differ only in where the constructor arguments come from.
jobject JNICALL newObject(JNIEnv* env, jclass type, jmethodID id, ...) {
    va_list list;
    va_start(list, id);
    jobject object = construct(env, type, id, nullptr, &list, "NewObject");
    va_end(list);
    return object;
}

jobject JNICALL newObjectV(JNIEnv* env, jclass type, jmethodID id, va_list given) {
    va_list list;
    va_copy(list, given);
    jobject object = construct(env, type, id, nullptr, &list, "NewObjectV");
    va_end(list);
    return object;
}

jobject JNICALL newObjectA(JNIEnv* env, jclass type, jmethodID id, const jvalue* given) {
    return construct(env, type, id, given, nullptr, "NewObjectA");
}

jfieldID JNICALL getStaticFieldId(JNIEnv* env, jclass typeHandle, const char* name, const char* signature) {
    Thread& thread = enter(env, "GetStaticFieldID");
    Class* type = classArgument(thread, typeHandle, "GetStaticFieldID");
    if (!name || !signature) misuse("GetStaticFieldID called with a null name or signature");
    // Only static boolean fields can be found; the field ID comes from staticBooleanField and may
    // be null.
    jfieldID field = staticBooleanField(thread, type, name, signature);
    trace("static-field-id %s.%s %s", type->name.c_str(), name, field ? "found" : "missing");
    return field;
}

jboolean JNICALL getStaticBooleanField(JNIEnv* env, jclass typeHandle, jfieldID field) {
    Thread& thread = enter(env, "GetStaticBooleanField");
    classArgument(thread, typeHandle, "GetStaticBooleanField");
    if (!field) misuse("GetStaticBooleanField: null field ID");
    // The class argument is checked but not used; the value is read through the field ID alone.
    return staticBooleanValue(field);
}

jint JNICALL getVersion(JNIEnv* env) {
    // One of the calls allowed while an exception is pending; it always reports JNI_VERSION_10.
    enter(env, "GetVersion", true);
    return JNI_VERSION_10;
}

jclass JNICALL findClass(JNIEnv* env, const char* name) {
    Thread& thread = enter(env, "FindClass");
    if (!name) misuse("FindClass called with a null name");
    Class* type = loadClass(thread, name);
    trace("find-class %s %s", name, type ? "found" : "missing");
    // The class mirror is returned as a new local reference, or null when loadClass finds nothing.
    return static_cast<jclass>(type ? newLocal(thread, type->mirror) : nullptr);
}

jclass JNICALL getSuperclass(JNIEnv* env, jclass type) {
    Thread& thread = enter(env, "GetSuperclass");
    // A class without a superclass gives null.
    Class* super = classArgument(thread, type, "GetSuperclass")->super;
    return static_cast<jclass>(super ? newLocal(thread, super->mirror) : nullptr);
}

jboolean JNICALL isAssignableFrom(JNIEnv* env, jclass from, jclass to) {
    Thread& thread = enter(env, "IsAssignableFrom");
    // Both arguments must be classes; from is assignable when it is to or one of its subclasses.
    return isSubclass(classArgument(thread, from, "IsAssignableFrom"), classArgument(thread, to, "IsAssignableFrom"));
}

jint JNICALL throwObject(JNIEnv* env, jthrowable throwable) {
    Thread& thread = enter(env, "Throw");
    Object* object = resolve(thread, throwable, "Throw");
    // Only a resolved object of kind throwable can become the pending exception; it replaces
    // nothing, since enter has already ruled out a pending one.
    if (!object || object->kind != Kind::throwable) misuse("Throw called without a Throwable");
    thread.pending = object;
    return JNI_OK;
}

jint JNICALL throwNewObject(JNIEnv* env, jclass type, const char* message) {
    Thread& thread = enter(env, "ThrowNew");
    Class* throwableType = classArgument(thread, type, "ThrowNew");
    if (kindOf(throwableType) != Kind::throwable) misuse("ThrowNew called with %s", throwableType->name.c_str());
    // Without a message the exception is created through the throwNew overload that takes no
    // message.
    if (message)
        throwNew(thread, throwableType->name.c_str(), message);
    else
        throwNew(thread, throwableType->name.c_str());
    return JNI_OK;
}

jthrowable JNICALL exceptionOccurred(JNIEnv* env) {
    Thread& thread = enter(env, "ExceptionOccurred", true);
    // The pending exception, or null, comes back as a new local reference.
    return static_cast<jthrowable>(newLocal(thread, thread.pending));
}

// As HotSpot does: the header through the vfprintf hook, the stack trace to
// the current System.err, and the exception is cleared.
void JNICALL exceptionDescribe(JNIEnv* env) {
    Thread& thread = enter(env, "ExceptionDescribe", true);
    Object* pending = thread.pending;
    if (!pending) return;
    // The exception is cleared before anything is printed. The header goes out in two parts, e.g.
    // Exception and then in thread "main", followed by the stack trace on the current standard
    // error.
    thread.pending = nullptr;
    trace("exception-describe %s", pending->type->name.c_str());
    vmPrintf("Exception ");
    vmPrintf("in thread \"%s\" ", thread.name.c_str());
    printStackTrace(pending, standardErr());
}

// Allowed with an exception pending; clearing when none is pending changes nothing.
void JNICALL exceptionClear(JNIEnv* env) { enter(env, "ExceptionClear", true).pending = nullptr; }

jboolean JNICALL exceptionCheck(JNIEnv* env) { return enter(env, "ExceptionCheck", true).pending ? JNI_TRUE : JNI_FALSE; }

void JNICALL fatalErrorEntry(JNIEnv* env, const char* message) {
    enter(env, "FatalError", true);
    // A null message prints as empty before abortVm is called.
    vmPrintf("FATAL ERROR in native method: %s\n", message ? message : "");
    abortVm();
}

jint JNICALL pushLocalFrame(JNIEnv* env, jint) {
    Thread& thread = enter(env, "PushLocalFrame", true);
    // A frame records how many locals existed when it was pushed; the requested capacity is
    // ignored.
    thread.localFrames.push_back(thread.locals.size());
    return JNI_OK;
}

jobject JNICALL popLocalFrame(JNIEnv* env, jobject result) {
    Thread& thread = enter(env, "PopLocalFrame", true);
    if (thread.localFrames.empty()) misuse("PopLocalFrame without PushLocalFrame");
    // The result is resolved while its reference is still live, then re-created in the outer
    // frame. E.g. a frame mark of 3 with 7 locals kills locals 3 to 6, shrinks the list to 3, and
    // the kept object becomes local number 3.
    Object* kept = resolve(thread, result, "PopLocalFrame");
    for (size_t i = thread.localFrames.back(); i < thread.locals.size(); ++i) thread.locals[i]->live = false;
    thread.locals.resize(thread.localFrames.back());
    thread.localFrames.pop_back();
    return newLocal(thread, kept);
}

jobject JNICALL newGlobalRef(JNIEnv* env, jobject reference) {
    Thread& thread = enter(env, "NewGlobalRef");
    // Global references come from newGlobal, which gives them no owning thread.
    return newGlobal(resolve(thread, reference, "NewGlobalRef"));
}

void deleteReference(Thread& thread, jobject handle, bool global, const char* function) {
    // Deleting null is allowed and does nothing; any other handle must still resolve.
    if (!handle) return;
    resolve(thread, handle, function);
    auto* reference = reinterpret_cast<Reference*>(handle);
    // A null owner marks a global reference, so DeleteLocalRef on a global one, or the reverse, is
    // misuse. The reference is only marked dead and stays in its list.
    if ((reference->owner == nullptr) != global)
        misuse("%s called with a %s reference", function, global ? "local" : "global");
    reference->live = false;
}

void JNICALL deleteGlobalRef(JNIEnv* env, jobject reference) {
    deleteReference(enter(env, "DeleteGlobalRef", true), reference, true, "DeleteGlobalRef");
}

void JNICALL deleteLocalRef(JNIEnv* env, jobject reference) {
    deleteReference(enter(env, "DeleteLocalRef", true), reference, false, "DeleteLocalRef");
}

jboolean JNICALL isSameObject(JNIEnv* env, jobject first, jobject second) {
    Thread& thread = enter(env, "IsSameObject");
    // Compares the objects behind the references, so two references to one object are the same,
    // and null equals null.
    return resolve(thread, first, "IsSameObject") == resolve(thread, second, "IsSameObject");
}

jobject JNICALL newLocalRef(JNIEnv* env, jobject reference) {
    Thread& thread = enter(env, "NewLocalRef");
    return newLocal(thread, resolve(thread, reference, "NewLocalRef"));
}

jint JNICALL ensureLocalCapacity(JNIEnv* env, jint) {
    enter(env, "EnsureLocalCapacity");
    // Always succeeds; the list of locals grows as needed, so no capacity is reserved.
    return JNI_OK;
}

jclass JNICALL getObjectClass(JNIEnv* env, jobject reference) {
    Thread& thread = enter(env, "GetObjectClass");
    Object* object = resolve(thread, reference, "GetObjectClass");
    if (!object) misuse("GetObjectClass called with null");
    return static_cast<jclass>(newLocal(thread, object->type->mirror));
}

jboolean JNICALL isInstanceOf(JNIEnv* env, jobject reference, jclass type) {
    Thread& thread = enter(env, "IsInstanceOf");
    Object* object = resolve(thread, reference, "IsInstanceOf");
    // A null object counts as an instance of every class, as JNI requires; the class argument is
    // then not checked.
    return !object || isSubclass(object->type, classArgument(thread, type, "IsInstanceOf"));
}

jmethodID methodId(JNIEnv* env, jclass typeHandle, const char* name, const char* descriptor, bool isStatic,
                   const char* function) {
    Thread& thread = enter(env, function);
    Class* type = classArgument(thread, typeHandle, function);
    if (!name || !descriptor) misuse("%s called with a null name or descriptor", function);
    Method* method = findMethod(type, name, descriptor, isStatic);
    trace("method-id %s.%s%s%s %s", type->name.c_str(), name, descriptor, isStatic ? " static" : "",
          method ? "found" : "missing");
    // A missing method raises NoSuchMethodError, e.g. with the message static
    // Lorg/example/Main;.main([Ljava/lang/String;)V, and the returned ID is null.
    if (!method)
        throwNew(thread, "java/lang/NoSuchMethodError",
                 std::string(isStatic ? "static " : "") + "L" + type->name + ";." + name + descriptor);
    return reinterpret_cast<jmethodID>(method);
}

jmethodID JNICALL getMethodId(JNIEnv* env, jclass type, const char* name, const char* descriptor) {
    return methodId(env, type, name, descriptor, false, "GetMethodID");
}

jmethodID JNICALL getStaticMethodId(JNIEnv* env, jclass type, const char* name, const char* descriptor) {
    return methodId(env, type, name, descriptor, true, "GetStaticMethodID");
}

Object* stringArgument(Thread& thread, jstring handle, const char* function) {
    Object* string = resolve(thread, handle, function);
    if (!string || string->kind != Kind::string) misuse("%s called without a String", function);
    return string;
}

jstring JNICALL newStringEntry(JNIEnv* env, const jchar* characters, jsize length) {
    Thread& thread = enter(env, "NewString");
    // A null character pointer is allowed only for length 0.
    if (length < 0 || (!characters && length > 0)) misuse("NewString called with length %ld", static_cast<long>(length));
    std::u16string text(length, u'\0');
    for (jsize i = 0; i < length; ++i) text[i] = static_cast<char16_t>(characters[i]);
    return static_cast<jstring>(newLocal(thread, newString(text)));
}

jsize JNICALL getStringLength(JNIEnv* env, jstring string) {
    Thread& thread = enter(env, "GetStringLength");
    return static_cast<jsize>(stringArgument(thread, string, "GetStringLength")->text.size());
}

const jchar* JNICALL getStringChars(JNIEnv* env, jstring string, jboolean* isCopy) {
    Thread& thread = enter(env, "GetStringChars");
    const std::u16string& text = stringArgument(thread, string, "GetStringChars")->text;
    // The caller gets a malloc'd copy with a terminating zero, and isCopy is always true.
    // ReleaseStringChars frees it, so each pointer must come from this entry.
    auto* copy = static_cast<jchar*>(malloc((text.size() + 1) * sizeof(jchar)));
    for (size_t i = 0; i < text.size(); ++i) copy[i] = text[i];
    copy[text.size()] = 0;
    if (isCopy) *isCopy = JNI_TRUE;
    return copy;
}

void JNICALL releaseStringChars(JNIEnv* env, jstring, const jchar* characters) {
    enter(env, "ReleaseStringChars", true);
    free(const_cast<jchar*>(characters));
}

jstring JNICALL newStringUtf(JNIEnv* env, const char* text) {
    Thread& thread = enter(env, "NewStringUTF");
    // A null text gives a null string without a pending exception.
    return static_cast<jstring>(text ? newLocal(thread, newString(std::string(text))) : nullptr);
}

// JNI's modified UTF-8: every UTF-16 unit on its own, NUL as C0 80.
std::string modifiedUtf8(const std::u16string& text) {
    std::string out;
    for (char16_t unit : text) {
        // Zero and units from 0x80 up take two or three bytes. E.g. U+0000 becomes C0 80 and
        // U+00E9 becomes C3 A9, and each half of a surrogate pair becomes its own three bytes.
        if (unit != 0 && unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            out += static_cast<char>(0xC0 | (unit >> 6));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

jsize JNICALL getStringUtfLength(JNIEnv* env, jstring string) {
    Thread& thread = enter(env, "GetStringUTFLength");
    // The length is in bytes of modified UTF-8, not in characters; e.g. a string holding one
    // U+00E9 has length 2.
    return static_cast<jsize>(modifiedUtf8(stringArgument(thread, string, "GetStringUTFLength")->text).size());
}

const char* JNICALL getStringUtfChars(JNIEnv* env, jstring string, jboolean* isCopy) {
    Thread& thread = enter(env, "GetStringUTFChars");
    std::string text = modifiedUtf8(stringArgument(thread, string, "GetStringUTFChars")->text);
    // As with GetStringChars, a zero-terminated malloc'd copy that ReleaseStringUTFChars frees.
    char* copy = static_cast<char*>(malloc(text.size() + 1));
    memcpy(copy, text.c_str(), text.size() + 1);
    if (isCopy) *isCopy = JNI_TRUE;
    return copy;
}

void JNICALL releaseStringUtfChars(JNIEnv* env, jstring, const char* characters) {
    enter(env, "ReleaseStringUTFChars", true);
    free(const_cast<char*>(characters));
}

Object* arrayArgument(Thread& thread, jobjectArray handle, const char* function) {
    Object* array = resolve(thread, handle, function);
    // Only object arrays exist here, so GetArrayLength on anything else is misuse.
    if (!array || array->kind != Kind::objectArray) misuse("%s called without an object array", function);
    return array;
}

jsize JNICALL getArrayLength(JNIEnv* env, jarray array) {
    Thread& thread = enter(env, "GetArrayLength");
    return static_cast<jsize>(arrayArgument(thread, static_cast<jobjectArray>(array), "GetArrayLength")->elements.size());
}

jobjectArray JNICALL newObjectArray(JNIEnv* env, jsize length, jclass elementHandle, jobject initial) {
    Thread& thread = enter(env, "NewObjectArray");
    Class* element = classArgument(thread, elementHandle, "NewObjectArray");
    Object* initialObject = resolve(thread, initial, "NewObjectArray");
    // The initial element is resolved before the length is checked; a negative length raises
    // NegativeArraySizeException with the length as message, e.g. -1.
    if (length < 0) {
        throwNew(thread, "java/lang/NegativeArraySizeException", std::to_string(length));
        return nullptr;
    }
    // The array class is named as in descriptors, e.g. [Ljava/lang/String;, and is created on
    // first use with Object as superclass; later arrays of that element type share it.
    std::string arrayName = "[L" + element->name + ";";
    Class* arrayType = findLoadedClass(arrayName);
    if (!arrayType) arrayType = defineClass(arrayName, findLoadedClass("java/lang/Object"));
    auto* array = new Object;
    array->type = arrayType;
    array->kind = Kind::objectArray;
    array->elementType = element;
    array->elements.assign(length, initialObject);
    return static_cast<jobjectArray>(newLocal(thread, array));
}

bool indexInRange(Thread& thread, Object* array, jsize index) {
    if (index >= 0 && static_cast<size_t>(index) < array->elements.size()) return true;
    // Raises the exception with a message such as Index 5 out of bounds for length 3 and returns
    // false.
    throwNew(thread, "java/lang/ArrayIndexOutOfBoundsException",
             "Index " + std::to_string(index) + " out of bounds for length " + std::to_string(array->elements.size()));
    return false;
}

jobject JNICALL getObjectArrayElement(JNIEnv* env, jobjectArray arrayHandle, jsize index) {
    Thread& thread = enter(env, "GetObjectArrayElement");
    Object* array = arrayArgument(thread, arrayHandle, "GetObjectArrayElement");
    return indexInRange(thread, array, index) ? newLocal(thread, array->elements[index]) : nullptr;
}

void JNICALL setObjectArrayElement(JNIEnv* env, jobjectArray arrayHandle, jsize index, jobject value) {
    Thread& thread = enter(env, "SetObjectArrayElement");
    Object* array = arrayArgument(thread, arrayHandle, "SetObjectArrayElement");
    Object* element = resolve(thread, value, "SetObjectArrayElement");
    // An index out of range raises its exception before the element type is checked. A null
    // element can be stored in any array.
    if (!indexInRange(thread, array, index)) return;
    if (element && !isSubclass(element->type, array->elementType)) {
        std::string name = element->type->name;
        // The exception message uses the dotted class name, e.g. java/lang/Integer becomes
        // java.lang.Integer.
        for (char& c : name)
            if (c == '/') c = '.';
        throwNew(thread, "java/lang/ArrayStoreException", name);
        return;
    }
    array->elements[index] = element;
}

jint JNICALL getJavaVm(JNIEnv* env, JavaVM** vm) {
    enter(env, "GetJavaVM", true);
    *vm = javaVm();
    return JNI_OK;
}

jobjectRefType JNICALL getObjectRefType(JNIEnv* env, jobject handle) {
    enter(env, "GetObjectRefType");
    auto* reference = reinterpret_cast<Reference*>(handle);
    // The handle is read directly rather than through resolve, so a deleted reference reports
    // JNIInvalidRefType instead of failing. A reference with an owning thread is local.
    if (!reference || !reference->live) return JNIInvalidRefType;
    return reference->owner ? JNILocalRefType : JNIGlobalRefType;
}

JNINativeInterface_ buildTable() {
    JNINativeInterface_ table;
    // Every slot starts as a trap; only the assignments below replace them.
    fillWithTraps(reinterpret_cast<void**>(&table), std::make_index_sequence<slotCount>());
    table.GetVersion = getVersion;
    table.FindClass = findClass;
    table.GetSuperclass = getSuperclass;
    table.IsAssignableFrom = isAssignableFrom;
    table.Throw = throwObject;
    table.ThrowNew = throwNewObject;
    table.ExceptionOccurred = exceptionOccurred;
    table.ExceptionDescribe = exceptionDescribe;
    table.ExceptionClear = exceptionClear;
    table.FatalError = fatalErrorEntry;
    table.PushLocalFrame = pushLocalFrame;
    table.PopLocalFrame = popLocalFrame;
    table.NewGlobalRef = newGlobalRef;
    table.DeleteGlobalRef = deleteGlobalRef;
    table.DeleteLocalRef = deleteLocalRef;
    table.IsSameObject = isSameObject;
    table.NewLocalRef = newLocalRef;
    table.EnsureLocalCapacity = ensureLocalCapacity;
    table.NewObject = newObject;
    table.NewObjectV = newObjectV;
    table.NewObjectA = newObjectA;
    table.GetObjectClass = getObjectClass;
    table.IsInstanceOf = isInstanceOf;
    table.GetMethodID = getMethodId;
    table.CallObjectMethod = CallObjectMethod;
    table.CallObjectMethodV = CallObjectMethodV;
    table.CallObjectMethodA = CallObjectMethodA;
    table.CallBooleanMethod = CallBooleanMethod;
    table.CallBooleanMethodV = CallBooleanMethodV;
    table.CallBooleanMethodA = CallBooleanMethodA;
    table.CallIntMethod = CallIntMethod;
    table.CallIntMethodV = CallIntMethodV;
    table.CallIntMethodA = CallIntMethodA;
    table.CallVoidMethod = CallVoidMethod;
    table.CallVoidMethodV = CallVoidMethodV;
    table.CallVoidMethodA = CallVoidMethodA;
    table.GetStaticMethodID = getStaticMethodId;
    table.CallStaticObjectMethod = CallStaticObjectMethod;
    table.CallStaticObjectMethodV = CallStaticObjectMethodV;
    table.CallStaticObjectMethodA = CallStaticObjectMethodA;
    table.CallStaticBooleanMethod = CallStaticBooleanMethod;
    table.CallStaticBooleanMethodV = CallStaticBooleanMethodV;
    table.CallStaticBooleanMethodA = CallStaticBooleanMethodA;
    table.CallStaticIntMethod = CallStaticIntMethod;
    table.CallStaticIntMethodV = CallStaticIntMethodV;
    table.CallStaticIntMethodA = CallStaticIntMethodA;
    table.CallStaticVoidMethod = CallStaticVoidMethod;
    table.CallStaticVoidMethodV = CallStaticVoidMethodV;
    table.CallStaticVoidMethodA = CallStaticVoidMethodA;
    table.GetStaticFieldID = getStaticFieldId;
    table.GetStaticBooleanField = getStaticBooleanField;
    table.NewString = newStringEntry;
    table.GetStringLength = getStringLength;
    table.GetStringChars = getStringChars;
    table.ReleaseStringChars = releaseStringChars;
    table.NewStringUTF = newStringUtf;
    table.GetStringUTFLength = getStringUtfLength;
    table.GetStringUTFChars = getStringUtfChars;
    table.ReleaseStringUTFChars = releaseStringUtfChars;
    table.GetArrayLength = getArrayLength;
    table.NewObjectArray = newObjectArray;
    table.GetObjectArrayElement = getObjectArrayElement;
    table.SetObjectArrayElement = setObjectArrayElement;
    table.GetJavaVM = getJavaVm;
    table.ExceptionCheck = exceptionCheck;
    table.GetObjectRefType = getObjectRefType;
    return table;
}

}  // namespace

JNINativeInterface_* environmentTable() {
    // Built once on first use; C++ makes that initialization thread-safe, and every caller gets
    // the same table.
    static JNINativeInterface_ table = buildTable();
    return &table;
}

}  // namespace standin
