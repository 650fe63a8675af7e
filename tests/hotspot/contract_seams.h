#pragma once

#include <string>
#include <vector>

// What the launcher code reported during a contract run, in order, each as
// "error: text" or "vm failure: text".
std::vector<std::string> recordedReports();
