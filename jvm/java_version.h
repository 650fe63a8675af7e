#pragma once

// Java version names as runtimes and their installers write them ("1.8.0_402",
// "1.8.0_402-b06", "11.0.21+9", "17.0.2.8", "21", "25-ea"), and the limits a
// configuration sets in the JNI version form: major 1 with the feature number
// as minor (0x00010008, 0x00010011), or the feature number as major as the JNI
// constants of Java 9 and later have it (0x00090000).

constexpr int javaVersionNumbers = 8;

struct JavaVersion {
    // The feature number first ("1.8" counts as 8), then the numbers after it.
    unsigned numbers[javaVersionNumbers];
    int count;
    bool preRelease; // "-ea" and the like: before the release of the same numbers
};

// False when text is not a version name; a version that cannot be read is
// never taken for one.
bool parseJavaVersion(const char* text, JavaVersion* version);

// Negative, zero or positive as a is older than, the same as or newer than b.
int compareJavaVersions(const JavaVersion& a, const JavaVersion& b);

// The feature number a configured limit stands for; 0 for no limit.
unsigned limitFeature(unsigned limit);

// True when text is a version whose feature number is at least minimum's and,
// unless maximum is 0, at most maximum's.
bool javaVersionQualifies(const char* text, unsigned minimum, unsigned maximum);

// True unless the version is known to turn VM option texts (the class path,
// -D values) into Java strings in the system's legacy code page even when the
// process runs in the UTF-8 code page: before 11.0.17, 17.0.5 and 19. A
// version without its update number (as "17") is not known to.
bool readsUtf8Options(const JavaVersion& version);

// The JNI version an attaching thread asks for. A minimum of Java 9 or later
// in the 0x0001xxxx form is no JNI version a VM knows (it would lose the
// thread's name): such a runtime knows JNI 1.8. Older minimums stay as set.
unsigned attachJniVersion(unsigned minimum);
