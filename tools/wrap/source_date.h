#pragma once

#include <cstdint>
#include <string>

// The time every stored JAR gets for reproducible output, from
// --source-date-epoch or the SOURCE_DATE_EPOCH variable: whole seconds since
// 1970-01-01 UTC, turned into a FILETIME. False (reported, naming source)
// unless text is such a number up to the year 9999.
bool parseSourceDateEpoch(const std::string& text, const std::string& source, uint64_t* filetime);
