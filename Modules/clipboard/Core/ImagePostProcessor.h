#pragma once
// What follows a new image entry without delaying the answer to the shell: its thumbnail and,
// when recognition is on, its text. Thumbnails are drawn one at a time on a queue of their
// own; recognition goes on to the recogniser's queue, so a slow recognition never holds up
// the next thumbnail.
#include "clipboard/Core/ClipDB.h"
#include "clipboard/Core/TextRecognizer.h"

#include "ZentModuleRuntime/SerialQueue.h"

#include <functional>
#include <string_view>

namespace clipboard {

class ImagePostProcessor {
public:
    // `changed` announces each stored result (the backend emits the changed event); `log`
    // takes the line about an image too large to work on.
    ImagePostProcessor(ClipDB& store, TextRecognizer& recognizer, std::function<void()> changed,
                       std::function<void(std::string_view)> log);

    void process(ClipDB::NewImage image, bool recognise);
    void waitIdle();

private:
    ClipDB& store_;
    TextRecognizer& recognizer_;
    std::function<void()> changed_;
    std::function<void(std::string_view)> log_;
    zent::SerialQueue thumbnails_{zent::SerialQueue::Options{.niceness = 10, .name = "clip-thumbnails"}};
};

}  // namespace clipboard
