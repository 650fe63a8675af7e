#pragma once

#include <jni.h>

// java -jar's Launcher-Agent-Class: the runtime (Java 9 and later, with
// java.instrument in the boot layer) reads the main JAR's manifest, loads the
// agent class it names and runs its agentmain; java does it after the VM is
// created and before it loads the main class.
//
// jarName is the main JAR's file name, found among the entries of
// java.class.path; empty: no agent. True when the agent ran, or where java
// would start none (a runtime without the call, java.instrument not in the
// boot layer, the JAR not on the class path); false after a reported
// failure: the agent could not be loaded or its agentmain threw (the runtime
// has printed why).
bool startLauncherAgent(JNIEnv* env, const char* jarName);
