#pragma once
// Shows a folder in the desktop's file manager.
#include <string>

namespace note {

// Starts the desktop's opener on `folder` and returns at once; false when it cannot start.
bool showFolder(const std::string& folder);

}  // namespace note
