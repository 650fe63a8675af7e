// A library that exports JNI_CreateJavaVM and nothing else of the invocation
// interface: a launcher must refuse it before calling it.
#include <jni.h>

extern "C" JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM**, void**, void*) { return JNI_ERR; }
