#include "invoke/system_properties.h"

#include "invoke/java_calls.h"

bool setSystemProperties(JNIEnv* env, const SystemProperty* rows, int count) {
    for (int i = 0; i < count; ++i) {
        if (!setSystemProperty(env, rows[i].key, rows[i].value) && !rows[i].optional) return false;
    }
    return true;
}
