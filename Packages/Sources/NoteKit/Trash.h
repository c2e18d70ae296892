#pragma once
// The freedesktop.org Trash of the user: $XDG_DATA_HOME/Trash (default ~/.local/share/Trash),
// the file under files/ and its origin and date under info/<name>.trashinfo, so any desktop
// can restore it.
#include <chrono>
#include <string>

namespace note {

std::string trashFolder();
bool moveToTrash(const std::string& path, std::chrono::system_clock::time_point now);

}  // namespace note
