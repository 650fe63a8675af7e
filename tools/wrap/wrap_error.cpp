#include "tools/wrap/wrap_error.h"

namespace {
std::string errorText;
bool failed = false;
}

bool wrapFail(const std::string& text) {
    // Later failures are consequences of the first one.
    if (!failed) errorText = text;
    failed = true;
    return false;
}

const std::string& wrapErrorText() { return errorText; }

void clearWrapError() {
    errorText.clear();
    failed = false;
}
