#pragma once

#include <string>
#include <vector>

#include "tools/wrap/description.h"
#include "tools/wrap/resource_tree.h"

// With main-module: every carried JAR the module path takes is a module (a
// declared one, or automatic, which a note says), and the main module is
// among them or the carried runtime's. A main module that can be nowhere is
// refused (reported); where it may still come from what the launcher finds
// at start (class-path entries, a runtime not carried), a note says so.
// Reads the resources, so that the input's values count.
bool checkModulePath(const Description& description, const ResourceList& resources, std::vector<std::string>* notes);
