/*
 * Sets each row as a system property through one shared setter, stopping at the first failed row
 * that is not optional.
 */
#include "invoke/system_properties.h"

#include "invoke/java_calls.h"

bool setSystemProperties(JNIEnv* env, const SystemProperty* rows, int count) {
    // One lookup of System.setProperty for every row.
    SystemPropertySetter setter = {};
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) {
        ok = setSystemProperty(env, &setter, rows[i].key, rows[i].value) || rows[i].optional;
    }
    releaseSystemPropertySetter(env, &setter);
    return ok;
}
