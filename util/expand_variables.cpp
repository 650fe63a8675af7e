#include "util/expand_variables.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr char javaHomeName[] = "JAVA_HOME";

// Appends the value that name stands for; the empty name of %% stands for nothing.
bool appendReference(GrowableString* result, GrowableString* name, const char* javaHome, VariableLookup lookup) {
    if (name->length == 0) return true;
    if (strcmp(name->buffer, javaHomeName) == 0) return appendString(result, javaHome);
    return appendUnquoted(result, lookup(name->buffer));
}

} // namespace

const char* startupEnvironment(const char* name) {
    return getenv(name);
}

bool appendUnquoted(GrowableString* list, const char* value) {
    if (value == nullptr) return true;
    size_t length = strlen(value);
    if (length > 0 && value[0] == '"') {
        ++value;
        --length;
    }
    if (length > 0 && value[length - 1] == '"') --length;
    if (length == 0) return true;
    return appendCharacters(list, value, static_cast<int>(length));
}

char* expandVariables(const char* text, const char* javaHome, VariableLookup lookup) {
    GrowableString result{};
    GrowableString name{};
    bool ok = true;
    const char* position = text != nullptr ? text : "";
    while (ok) {
        const char* opening = strchr(position, '%');
        const char* closing = opening != nullptr ? strchr(opening + 1, '%') : nullptr;
        if (closing == nullptr) {
            // The rest is literal; a lone opening % is dropped.
            if (opening != nullptr) {
                ok = appendCharacters(&result, position, static_cast<int>(opening - position));
                position = opening + 1;
            }
            ok = ok && appendString(&result, position);
            break;
        }
        ok = appendCharacters(&result, position, static_cast<int>(opening - position));
        name.length = 0;
        if (name.buffer != nullptr) name.buffer[0] = '\0';
        ok = ok && appendCharacters(&name, opening + 1, static_cast<int>(closing - opening - 1));
        ok = ok && appendReference(&result, &name, javaHome, lookup);
        position = closing + 1;
    }
    free(name.buffer);
    if (!ok) {
        free(result.buffer);
        return nullptr;
    }
    if (result.buffer == nullptr) return static_cast<char*>(calloc(1, 1));
    return result.buffer;
}
