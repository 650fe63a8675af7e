// Scripted application classes: a text class file whose lines say what the
// class's main does (the format is described in README.md).
#include "standin.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace standin {

// One parsed script line. The line number feeds stack frames. Block commands collect their nested
// steps in body until the matching end line.
struct Step {
    int line = 0;
    std::string command;
    std::string rest;                // everything after the command word
    std::vector<std::string> words;  // the rest split at spaces
    std::vector<Step> body;          // of thread, daemon-thread, if-arg, repeat
};

// A parsed class file. className is checked against the header, mainForm is "static" unless a main
// line changes it, steps are the top-level lines that main runs, and methods maps each method
// block's name to its steps.
struct Script {
    std::string className;
    std::string mainForm = "static";
    std::vector<Step> steps;
    std::map<std::string, std::vector<Step>> methods;  // the `method NAME` blocks
};

namespace {

// next goes on to the following step. returned unwinds every enclosing block up to the method.
// thrown means thread.pending holds the exception and also unwinds.
enum class Flow { next, returned, thrown };

// Context shared by every step of one invocation. args is empty and argsArray null when no array
// was passed. Thread bodies run with a copy whose method is renamed.
struct Call {
    std::shared_ptr<Script> script;
    std::vector<Object*> args;
    Object* argsArray;
    std::string method;  // the Java method the steps stand for, in stack traces
};

// Guards the name-to-event map. Each event is manual-reset, starts unset and is never reset or
// closed, so once a name is signaled every later wait on it returns at once.
SRWLOCK signalLock = SRWLOCK_INIT;
std::map<std::string, HANDLE> signals;

// Creates the event on first use under the exclusive lock, so two threads asking for one name get
// the same handle; if creation fails the null entry is retried on the next call.
HANDLE signalEvent(const std::string& name) {
    AcquireSRWLockExclusive(&signalLock);
    HANDLE& event = signals[name];
    if (!event) event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ReleaseSRWLockExclusive(&signalLock);
    return event;
}

// An application's first frame: a visible top-level window on a thread of
// its own that serves it for the rest of the process, as a GUI toolkit's
// event thread would.
DWORD WINAPI windowThread(LPVOID parameter) {
    // The new thread owns the title string that showWindow allocated and frees it once the window
    // exists.
    auto* title = static_cast<std::wstring*>(parameter);
    HWND window = CreateWindowExW(0, L"STATIC", title->c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 240, 160,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    delete title;
    // No event is set on failure, so showWindow waits out its whole timeout.
    if (window == nullptr) return 1;
    // Set only after the window exists, so showWindow returns once it is visible.
    SetEvent(signalEvent("window-shown"));
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}

// The UTF-16 units are copied one by one into a wstring. The wait is capped at 10 seconds, and
// since "window-shown" stays set, a later window step does not wait for its own window.
void showWindow(const std::u16string& title) {
    auto* text = new std::wstring(title.begin(), title.end());
    HANDLE thread = CreateThread(nullptr, 0, windowThread, text, 0, nullptr);
    if (thread == nullptr) return;
    CloseHandle(thread);
    WaitForSingleObject(signalEvent("window-shown"), 10000);
}

std::u16string unescape(const std::string& text) {
    std::string plain;
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        char next = text[++i];
        // After ++i, i is at the 'u', so four digits need i+4 inside the text. With fewer, the 'u'
        // falls through and is kept as a plain letter.
        if (next == 'u' && i + 4 < text.size()) {
            out += fromUtf8(plain);
            plain.clear();
            // strtoul stops at the first non-hex character, yet four characters are always
            // skipped.
            out += static_cast<char16_t>(strtoul(text.substr(i + 1, 4).c_str(), nullptr, 16));
            i += 4;
            continue;
        }
        plain += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
    }
    return out + fromUtf8(plain);
}

// "pkg/sub/Main" gives "Main", used as the source-file name in frames.
std::string simpleName(const std::string& className) {
    size_t slash = className.rfind('/');
    return slash == std::string::npos ? className : className.substr(slash + 1);
}

std::string frame(const Call& call, int line) {
    std::string dotted = call.script->className;
    for (char& c : dotted)
        if (c == '/') c = '.';
    return dotted + "." + call.method + "(" + simpleName(call.script->className) + ".java:" + std::to_string(line) + ")";
}

// A null System stream raises NullPointerException on the thread instead of writing. Lines end
// with CRLF.
void println(Object* stream, Thread& thread, const std::u16string& text) {
    if (!stream)
        throwNew(thread, "java/lang/NullPointerException");
    else
        writeText(stream, text + u"\r\n");
}

// run and runStep recurse into each other for block bodies.
Flow run(Thread& thread, const Call& call, const std::vector<Step>& steps);

// Heap handoff to the new thread, which takes ownership. body points into the Script's step tree,
// which call.script keeps alive.
struct ThreadStart {
    Thread* thread;
    Call call;
    const std::vector<Step>* body;
};

// Binds the Thread record to this OS thread and counts the body as one Java frame. An exception
// left by the body is printed the way the default handler would print it. The thread then
// detaches.
DWORD WINAPI scriptThread(void* parameter) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
    Thread& thread = *start->thread;
    bindThread(&thread);
    trace("thread-start name=%s", thread.name.c_str());
    ++thread.callDepth;
    if (run(thread, start->call, *start->body) == Flow::thrown) {
        // The default uncaught-exception handler prints to System.err.
        Object* error = standardErr();
        writeText(error, u"Exception in thread \"" + fromUtf8(thread.name) + u"\" ");
        printStackTrace(thread.pending, error);
    }
    --thread.callDepth;
    trace("thread-end name=%s", thread.name.c_str());
    detachThread(&thread);
    return 0;
}

Flow startThread(Thread& thread, const Call& call, const Step& step) {
    bool daemon = step.command == "daemon-thread";
    std::string name = step.rest.empty() ? nextThreadName() : step.rest;
    auto* start = new ThreadStart{newThread(name, daemon), call, &step.body};
    start->call.method = "lambda$" + call.method + "$" + std::to_string(step.line);
    HANDLE handle = CreateThread(nullptr, 0, scriptThread, start, 0, nullptr);
    // newThread already counted the thread as live, so it is detached before the failure is
    // reported as OutOfMemoryError.
    if (!handle) {
        detachThread(start->thread);
        delete start;
        throwNew(thread, "java/lang/OutOfMemoryError", "unable to create native thread");
        return Flow::thrown;
    }
    CloseHandle(handle);
    return Flow::next;
}

// The first word names the class, defaulting to RuntimeException. Text after the first space is
// the unescaped message, and with no space there is no message. The step's frame comes first;
// thread bodies also get a Thread.run frame beneath it.
Flow throwStep(Thread& thread, const Call& call, const Step& step) {
    std::string className = step.words.empty() ? "java/lang/RuntimeException" : step.words[0];
    size_t space = step.rest.find(' ');
    if (space == std::string::npos)
        throwNew(thread, className.c_str());
    else
        throwNew(thread, className.c_str(), toUtf8(unescape(step.rest.substr(space + 1))));
    thread.pending->frames.push_back(frame(call, step.line));
    if (call.method.compare(0, 7, "lambda$") == 0)
        thread.pending->frames.push_back("java.base/java.lang.Thread.run(Thread.java:833)");
    return Flow::thrown;
}

// A null array throws NullPointerException as reading its length would. Otherwise it prints the
// count, then each element, with null elements as "null". The loop stops after the first failed
// println.
Flow printArgs(Thread& thread, const Call& call) {
    if (!call.argsArray) {
        throwNew(thread, "java/lang/NullPointerException");
        return Flow::thrown;
    }
    println(standardOut(), thread, u"args=" + fromUtf8(std::to_string(call.args.size())));
    for (size_t i = 0; i < call.args.size() && !thread.pending; ++i)
        println(standardOut(), thread,
                u"arg[" + fromUtf8(std::to_string(i)) + u"]=" + (call.args[i] ? call.args[i]->text : u"null"));
    return thread.pending ? Flow::thrown : Flow::next;
}

// Creates or truncates the file and writes the text as UTF-8. If the file can't be opened, the
// step does nothing.
void writeFile(const std::string& path, const std::u16string& text) {
    std::u16string widePath = fromUtf8(path);
    HANDLE file = CreateFileW(std::wstring(widePath.begin(), widePath.end()).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::string bytes = toUtf8(text);
    DWORD written;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// The first call measures the size, terminator included. On failure size is 0 and the one-byte
// buffer yields an empty string. The final resize drops the terminator.
std::string ansi(const std::u16string& text) {
    std::wstring wide(text.begin(), text.end());
    int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size : 1, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &bytes[0], size, nullptr, nullptr);
    bytes.resize(strlen(bytes.c_str()));
    return bytes;
}

// Branches that don't return early fall through to the shared check, which turns any pending
// exception into thrown.
Flow runStep(Thread& thread, const Call& call, const Step& step) {
    const std::string& c = step.command;
    if (c == "out" || c == "err") {
        // out and err add CRLF; the raw variants write the text exactly as given.
        println(c == "out" ? standardOut() : standardErr(), thread, unescape(step.rest));
    } else if (c == "out-raw" || c == "err-raw") {
        Object* stream = c == "out-raw" ? standardOut() : standardErr();
        if (!stream) throwNew(thread, "java/lang/NullPointerException");
        writeText(stream, unescape(step.rest));
    } else if (c == "close-out" || c == "close-err") {
        Object* stream = c == "close-out" ? standardOut() : standardErr();
        if (!stream) throwNew(thread, "java/lang/NullPointerException");
        else closeStream(stream);
    } else if (c == "args") {
        return printArgs(thread, call);
    } else if (c == "property") {
        bool found;
        std::string value = property(step.rest, &found);
        // A missing property prints "key=null".
        println(standardOut(), thread, fromUtf8(step.rest + "=" + (found ? value : "null")));
    } else if (c == "absolute-path") {
        // Prints "name=" followed by the VM's relative-name directory, a backslash and the name.
        println(standardOut(), thread, fromUtf8(step.rest + "=" + relativeNameDirectory() + "\\" + step.rest));
    } else if (c == "env") {
        // System.getenv reads the process environment, not the C runtime's copy.
        std::wstring name(step.rest.begin(), step.rest.end());
        // The sizing call counts the terminator; the second call returns the length without it, so
        // the resize trims the NUL. An unset variable gives size 0 and prints null.
        DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
        std::wstring value(size, L'\0');
        if (size > 0) value.resize(GetEnvironmentVariableW(name.c_str(), &value[0], size));
        println(standardOut(), thread,
                fromUtf8(step.rest + "=") + (size > 0 ? std::u16string(value.begin(), value.end()) : u"null"));
    } else if (c == "load-library") {
        // What native code of the application gets when it loads a DLL by
        // its name alone, as code that uses jawt.dll does; it stays loaded.
        HMODULE module = LoadLibraryA(step.rest.c_str());
        std::wstring path(MAX_PATH, L'\0');
        DWORD length = module != nullptr ? GetModuleFileNameW(module, &path[0], MAX_PATH) : 0;
        // A length of MAX_PATH means the path was cut short, and an empty path is printed instead.
        path.resize(length < MAX_PATH ? length : 0);
        println(standardOut(), thread,
                fromUtf8(step.rest + "=") + (module != nullptr ? std::u16string(path.begin(), path.end()) : u"null"));
    } else if (c == "properties") {
        for (const auto& entry : propertiesWithPrefix(step.rest))
            if (!thread.pending) println(standardOut(), thread, fromUtf8(entry.first + "=" + entry.second));
    } else if (c == "set-property") {
        // The key is the first word and the value is everything after it and one space.
        // "set-property a.b x y" sets a.b to "x y", and a bare key sets an empty value.
        std::string key = step.words[0];
        setProperty(key, toUtf8(unescape(step.rest.substr(key.size() + (step.rest.size() > key.size() ? 1 : 0)))));
    } else if (c == "thread-name") {
        println(standardOut(), thread, u"thread=" + fromUtf8(thread.name));
    } else if (c == "sleep") {
        // Milliseconds; text that isn't a number sleeps 0.
        Sleep(strtoul(step.rest.c_str(), nullptr, 10));
    } else if (c == "exit") {
        systemExit(static_cast<jint>(strtol(step.rest.c_str(), nullptr, 10)));
    } else if (c == "fatal") {
        // fatal and vm-message text is converted to the active code page first.
        fatalError(ansi(unescape(step.rest)));
    } else if (c == "vm-message") {
        vmPrintf("%s\n", ansi(unescape(step.rest)).c_str());
    } else if (c == "write-file") {
        std::string path = step.words[0];
        // With no text after the path, an empty file is written.
        writeFile(path, unescape(step.rest.size() > path.size() ? step.rest.substr(path.size() + 1) : ""));
    } else if (c == "thread" || c == "daemon-thread") {
        return startThread(thread, call, step);
    } else if (c == "if-arg") {
        // "if-arg 1 --verbose" runs the body only when args[1] exists, is not null and is exactly
        // "--verbose". With the index alone, the body runs only for an empty argument.
        size_t index = strtoul(step.words[0].c_str(), nullptr, 10);
        std::string expected = step.words.size() > 1 ? step.rest.substr(step.words[0].size() + 1) : "";
        if (index < call.args.size() && call.args[index] && call.args[index]->text == unescape(expected))
            return run(thread, call, step.body);
    } else if (c == "repeat") {
        // A count of 0 skips the body. A return or throw inside ends the loop and is passed up.
        unsigned long count = strtoul(step.words[0].c_str(), nullptr, 10);
        for (unsigned long i = 0; i < count; ++i) {
            Flow flow = run(thread, call, step.body);
            if (flow != Flow::next) return flow;
        }
    } else if (c == "window") {
        showWindow(unescape(step.rest));
    } else if (c == "signal") {
        // The event stays set, releasing every waiter, present or later.
        SetEvent(signalEvent(step.rest));
    } else if (c == "wait") {
        // Takes the name and a timeout in milliseconds. A timeout or failed wait throws
        // IllegalStateException at this step's frame.
        if (WaitForSingleObject(signalEvent(step.words[0]), strtoul(step.words[1].c_str(), nullptr, 10)) != WAIT_OBJECT_0) {
            throwNew(thread, "java/lang/IllegalStateException", "timed out waiting for " + step.words[0]);
            thread.pending->frames.push_back(frame(call, step.line));
            return Flow::thrown;
        }
    } else if (c == "throw") {
        return throwStep(thread, call, step);
    } else if (c == "return") {
        // Ends the whole method, or in a thread body the thread, through all enclosing blocks.
        return Flow::returned;
    }
    return thread.pending ? Flow::thrown : Flow::next;
}

// Stops at the first step that doesn't yield next and passes its result up.
Flow run(Thread& thread, const Call& call, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        Flow flow = runStep(thread, call, step);
        if (flow != Flow::next) return flow;
    }
    return Flow::next;
}

// minimumWords counts the words after the command; opensBlock means later lines nest until end.
struct Syntax {
    const char* command;
    size_t minimumWords;
    bool opensBlock;
};

// parseScript accepts only these commands besides end, method and main.
const Syntax syntax[] = {
    {"out", 0, false},          {"out-raw", 0, false},   {"err", 0, false},       {"err-raw", 0, false},
    {"args", 0, false},         {"property", 1, false},  {"properties", 0, false}, {"env", 1, false}, {"set-property", 1, false},
    {"thread-name", 0, false},  {"sleep", 1, false},     {"exit", 1, false},      {"fatal", 0, false},
    {"vm-message", 0, false},   {"write-file", 1, false}, {"thread", 0, true},    {"daemon-thread", 0, true},
    {"if-arg", 1, true},        {"repeat", 1, true},     {"signal", 1, false},    {"wait", 2, false},
    {"throw", 0, false},        {"return", 0, false},    {"window", 0, false},
    {"load-library", 1, false}, {"close-out", 0, false}, {"close-err", 0, false},
    {"absolute-path", 1, false},
};

}  // namespace

// The header must be "standin-class", optionally followed by a space and the class name, e.g.
// "standin-class pkg/Main". Lines are then appended to the step list on top of the open stack. Any
// error fills error and returns null.
std::shared_ptr<Script> parseScript(const std::string& className, const std::string& content, std::string& error) {
    std::istringstream lines(content);
    std::string line;
    std::getline(lines, line);
    // Stripping the CR lets CRLF files parse.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Rejects "standin-classX" but accepts a bare "standin-class".
    if (line.compare(0, 13, "standin-class") != 0 || (line.size() > 13 && line[13] != ' ')) {
        error = "not a scripted class (this VM runs no bytecode)";
        return nullptr;
    }
    // A header ending in one space, with no name after it, accepts any class.
    if (line.size() > 14 && line.substr(14) != className) {
        error = className + " (wrong name: " + line.substr(14) + ")";
        return nullptr;
    }
    auto script = std::make_shared<Script>();
    script->className = className;
    // The bottom entry, main's steps, is never popped; every other entry is an open block.
    std::vector<std::vector<Step>*> open{&script->steps};
    // Numbering starts at 2 after the header. Skipped lines still count, so step.line matches the
    // file's line.
    for (int number = 2; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        line = line.substr(start);
        Step step;
        step.line = number;
        // Only a space separates the command, so a tab after it makes it part of the command word.
        size_t space = line.find(' ');
        step.command = line.substr(0, space);
        step.rest = space == std::string::npos ? "" : line.substr(space + 1);
        std::istringstream words(step.rest);
        for (std::string word; words >> word;) step.words.push_back(word);
        if (step.command == "end") {
            if (open.size() == 1) {
                error = "line " + std::to_string(number) + ": end without a block";
                return nullptr;
            }
            open.pop_back();
            continue;
        }
        // Allowed only at top level, with one name that is neither main nor already used. std::map
        // keeps the pushed pointer valid.
        if (step.command == "method") {
            if (open.size() != 1 || step.words.size() != 1 || step.words[0] == "main" ||
                script->methods.count(step.words[0]) != 0) {
                error = "line " + std::to_string(number) + ": method takes one new name, outside any block";
                return nullptr;
            }
            open.push_back(&script->methods[step.words[0]]);
            continue;
        }
        // A main line may appear anywhere, even inside a block; the last one wins.
        if (step.command == "main") {
            if (step.rest != "static" && step.rest != "instance" && step.rest != "none") {
                error = "line " + std::to_string(number) + ": main takes static, instance or none";
                return nullptr;
            }
            script->mainForm = step.rest;
            continue;
        }
        const Syntax* known = nullptr;
        for (const Syntax& entry : syntax)
            if (step.command == entry.command) known = &entry;
        if (!known || step.words.size() < known->minimumWords) {
            error = "line " + std::to_string(number) + ": " + (known ? "too few words for " : "unknown command ") + step.command;
            return nullptr;
        }
        // The pointer to the new step's body stays valid because its parent list receives no steps
        // until this block's end pops it.
        open.back()->push_back(step);
        if (known->opensBlock) open.push_back(&open.back()->back().body);
    }
    // Reached when the file ends with a block still open.
    if (open.size() != 1) {
        error = "a block is not closed with end";
        return nullptr;
    }
    return script;
}

std::string mainForm(const Script& script) { return script.mainForm; }

// Names come out in the map's sorted order.
std::vector<std::string> scriptMethods(const Script& script) {
    std::vector<std::string> names;
    for (const auto& method : script.methods) names.push_back(method.first);
    return names;
}

// The Call keeps the array's elements. A null array leaves them empty, so an args step throws. Any
// exception stays pending on the thread for the caller.
void runScriptMethod(Thread& thread, Class* type, const std::string& method, Object* args) {
    Call call{type->script, {}, args, method};
    if (args) call.args = args->elements;
    if (method != "main") {
        // Every argument as it arrived, so a test can compare the exact texts.
        trace("method-begin class=%s method=%s thread=%s daemon=%d args=%u", type->name.c_str(), method.c_str(),
              thread.name.c_str(), thread.daemon ? 1 : 0, static_cast<unsigned>(call.args.size()));
        for (size_t i = 0; i < call.args.size(); ++i)
            trace("method-arg %u=%s", static_cast<unsigned>(i),
                  call.args[i] ? toUtf8(call.args[i]->text).c_str() : "null");
        // The name must be one of the script's method blocks, as scriptMethods lists; the lookup
        // is used without a check.
        run(thread, call, type->script->methods.find(method)->second);
        trace("method-end class=%s method=%s%s", type->name.c_str(), method.c_str(), thread.pending ? " exception" : "");
        return;
    }
    trace("main-begin class=%s thread=%s args=%u", type->name.c_str(), thread.name.c_str(),
          static_cast<unsigned>(call.args.size()));
    run(thread, call, type->script->steps);
    trace("main-end class=%s thread=%s%s", type->name.c_str(), thread.name.c_str(),
          thread.pending ? " exception" : "");
}

}  // namespace standin
