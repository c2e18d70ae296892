#pragma once
// The image plug-in as the backend reaches it: loaded from beside the program with the first
// image to work on, so a backend that only ever sees text never maps the image libraries.
#include "clipboard/Core/ImageWorkPlugin.h"

#include <functional>
#include <string_view>

namespace clipboard {

// Null when the plug-in cannot be loaded: image work then fails as for an unreadable image, and
// every call tries again. The first failure a `log` is given for is told to it in one line.
const ImageWork* loadedImageWork(const std::function<void(std::string_view)>& log = {});

}  // namespace clipboard
