#ifndef KESTREL_JNI_MD_H
#define KESTREL_JNI_MD_H

// The machine-dependent JNI types of Windows, for the JDK's jni.h: the VM's
// functions and hooks use __stdcall on 32-bit Windows, jint is a long there.
#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
