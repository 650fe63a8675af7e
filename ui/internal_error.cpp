#include "ui/internal_error.h"

#include "ui/report.h"

namespace {

// In the order of InternalError. The numbers are the ones users have always
// seen, digits and all.
constexpr const char* internalErrorTexts[] = {
    "Internal error RC000001",  "Internal error RC000002",  "Internal error RC000006",
    "Internal error RC000015",  "Internal error RC0000022", "Internal error RC0000023",
    "Internal error RC0000025", "Internal error RC0000026", "Internal error RC0000030",
    "Internal error RC0000031", "Internal error RC0000040", "Internal error RC0000042",
    "Internal error RC0000050", "Internal error RC000003",  "Internal error RC000004",
    "Internal error RC000005",  "Internal error RC0000060",
};
static_assert(sizeof internalErrorTexts / sizeof internalErrorTexts[0] ==
                  static_cast<size_t>(InternalError::propertyRows) + 1,
              "one text per internal error");

} // namespace

void reportInternalError(InternalError which, DWORD error) {
    reportSystemError(error, "%s", internalErrorTexts[static_cast<int>(which)]);
}
