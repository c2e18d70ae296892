#pragma once
// The image plug-in as the backend reaches it: loaded from beside the program with the first
// image to work on, so a backend that only ever sees text never maps the image libraries.
#include "clipboard/Core/ImageWorkPlugin.h"

#include <filesystem>

namespace clipboard {

// Null when the plug-in cannot be loaded: image work then fails as for an unreadable image.
// The first failure says why in one line on stderr; every call tries again.
// `plugin` empty: the one installed beside the running program.
const ImageWork* loadedImageWork(const std::filesystem::path& plugin = {});

}  // namespace clipboard
