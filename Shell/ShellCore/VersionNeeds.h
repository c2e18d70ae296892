#pragma once
// What a module's manifest asks of the shell (minShell) and of the UI kit (ui.kitMin), held
// against what they are. Each answer is the reason shown to the user when the need is not met,
// nothing when it is. Version texts compare part by part; a piece that is no number counts as 0.
#include "ZentProto/Manifest.h"

#include <optional>
#include <string>
#include <string_view>

namespace zent::shell {

// Unmet: the module is not started at all, neither its backend nor its bundle.
std::optional<std::string> unmetShellNeed(const ModuleManifest& manifest, std::string_view shellVersion);
// Unmet: the bundle is not loaded; the backend may still serve other modules.
std::optional<std::string> unmetKitNeed(const ModuleManifest& manifest, std::string_view kitVersion);

}  // namespace zent::shell
