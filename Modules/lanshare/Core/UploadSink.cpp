/*
 * Stores an upload in a file that has no visible name until finish links it into the target
 * folder. open creates the file, write appends to it, and finish tries names until one is free,
 * reports it to the callback and builds the HTTP answer. Whether temporaryName_ is empty decides
 * how link reaches the file and whether the destructor has a name to remove.
 */
#include "lanshare/Core/UploadSink.h"

#include "lanshare/Core/RandomText.h"
#include "lanshare/Core/RequestHandler.h"
#include "lanshare/Core/UploadName.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace lanshare {
namespace {

constexpr int maxNumber = 9999;

std::string textAnswer(std::string_view status, std::string_view body) {
    return RequestHandler::smallResponse(status, std::pair{std::string("Content-Type"), std::string("text/plain; charset=utf-8")},
                                         body);
}

}  // namespace

std::unique_ptr<UploadSink> UploadSink::open(FileHandle folder, std::string name, Saved saved) {
    std::unique_ptr<UploadSink> sink(new UploadSink);
    sink->file_ = FileHandle(::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
    if (!sink->file_) {
        // File systems without unnamed files: a hidden name, which the listing never shows.
        for (int attempt = 0; attempt < 8 && !sink->file_; ++attempt) {
            sink->temporaryName_ = ".upload-" + randomHex(8) + ".part";
            sink->file_ = FileHandle(
                ::openat(folder.get(), sink->temporaryName_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0644));
            // Only a name clash is worth another random name; other errors would come back.
            if (!sink->file_ && errno != EEXIST) break;
        }
        if (!sink->file_) return nullptr;
    }
    // Moved last, because the openat calls above still need folder.
    sink->folder_ = std::move(folder);
    sink->name_ = std::move(name);
    sink->saved_ = std::move(saved);
    return sink;
}

UploadSink::~UploadSink() {
    // Runs after success too: the final name is a second hard link by then, so removing the hidden
    // one leaves the file in place.
    if (!temporaryName_.empty()) ::unlinkat(folder_.get(), temporaryName_.c_str(), 0);
}

bool UploadSink::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(file_.get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take fewer bytes than offered; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool UploadSink::link(const std::string& name) {
    if (temporaryName_.empty()) {
        // Linking a descriptor directly with AT_EMPTY_PATH needs a privilege; following its /proc
        // link does not.
        const std::string self = "/proc/self/fd/" + std::to_string(file_.get());
        return ::linkat(AT_FDCWD, self.c_str(), folder_.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }
    return ::linkat(folder_.get(), temporaryName_.c_str(), folder_.get(), name.c_str(), 0) == 0;
}

std::string UploadSink::finish() {
    std::string name = name_;
    // Tries "a.jpg", "a (1).jpg" and so on up to "a (9999).jpg". Numbering starts from name_ each
    // time, so the numbers do not pile up.
    for (int n = 1; !link(name); ++n) {
        if (errno != EEXIST || n > maxNumber) return failure();
        name = numberedName(name_, n);
    }
    if (saved_) saved_(name);
    return textAnswer("201 Created", name);
}

std::string UploadSink::failure() { return textAnswer("507 Insufficient Storage", "保存失败"); }

}  // namespace lanshare
