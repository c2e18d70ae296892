#pragma once
// The folder where pasteboard images, and texts too large for one message, wait for the
// clipboard backend, which moves or reads each one into its history. A copy can be anything the
// user had on screen: each file is 0600 in a 0700 folder, lives only until its delivery is
// answered, and leftovers of a crash go at start.
#include <filesystem>
#include <string_view>

namespace zent::shell {

class PasteboardSpool {
public:
    // Makes the folder private and empties it of our leftovers.
    explicit PasteboardSpool(std::filesystem::path folder);

    // A new file with these bytes; throws std::system_error when it cannot be written whole.
    std::filesystem::path put(std::string_view bytes, std::string_view extension);
    // Removes the file unless the backend has taken it already. Safe on any thread.
    static void release(const std::filesystem::path& file);

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    unsigned counter_ = 0;
};

}  // namespace zent::shell
