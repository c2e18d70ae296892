#pragma once
// An upload on its way into a folder of the share. The bytes go to a file without a name
// (O_TMPFILE; a hidden temporary name where the file system has none), which gets its name
// only once every byte has arrived: an upload cut short leaves nothing behind, and the name is
// taken with a call that fails when it exists, so no file is ever replaced.
#include "lanshare/Core/BodyParts.h"
#include "lanshare/Core/FileHandle.h"

#include <functional>
#include <memory>
#include <string>

namespace lanshare {

class UploadSink final : public BodySink {
public:
    // Called with the saved file's name once it is in place.
    using Saved = std::function<void(const std::string& name)>;

    // folder: the target folder (a descriptor that can be written through). None when no
    // file can be made there.
    static std::unique_ptr<UploadSink> open(FileHandle folder, std::string name, Saved saved);
    ~UploadSink() override;

    bool write(std::string_view bytes) override;
    std::string finish() override;
    std::string failure() override;

private:
    UploadSink() = default;
    bool link(const std::string& name);

    FileHandle folder_;
    FileHandle file_;
    std::string temporaryName_;  // empty when the file has no name (O_TMPFILE)
    std::string name_;
    Saved saved_;
};

}  // namespace lanshare
