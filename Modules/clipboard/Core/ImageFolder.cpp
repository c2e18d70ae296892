#include "clipboard/Core/ImageFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace clipboard {
namespace {

// Two copies in one millisecond share a time stamp; the suffix keeps both.
constexpr int maxSuffix = 1000;

std::string numberedName(const char* prefix, std::int64_t ts, int n, const char* extension = ".png") {
    std::string name(prefix);
    name += std::to_string(ts);
    if (n > 0) {
        name += '_';
        name += std::to_string(n);
    }
    name += extension;
    return name;
}

bool copyContents(int from, int to) {
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::write(to, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return false;
            done += put;
        }
    }
}

// Opens a regular file for reading without following a link and without blocking on a FIFO.
int openRegular(const fs::path& source, struct stat& info) {
    struct stat before {};
    if (::lstat(source.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) return -1;
    int fd = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_ino != before.st_ino || info.st_dev != before.st_dev) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Copies the open file to a new file at target; false (and nothing left behind) on failure,
// errno EEXIST when the name is taken. The bytes go to a partial name first and are flushed
// before the rename, so that a kill or a crash never leaves a truncated file under the name.
bool copyTo(int from, const fs::path& target) {
    fs::path partial = target.parent_path() / (std::string(ImageFolder::partialPrefix) + target.filename().string());
    ::unlink(partial.c_str());  // a leftover of a copy that was killed
    int to = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ImageFolder::fileMode);
    if (to < 0) return false;
    bool ok = ::lseek(from, 0, SEEK_SET) == 0 && copyContents(from, to) && ::fsync(to) == 0;
    ok = (::close(to) == 0) && ok;
    if (ok && ::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    int error = errno;
    ::unlink(partial.c_str());
    errno = error;
    return false;
}

}  // namespace

ImageFolder::ImageFolder(fs::path dir) : dir_(std::move(dir)) {
    std::error_code ignored;
    fs::create_directories(dir_, ignored);
    ::chmod(dir_.c_str(), folderMode);
}

std::optional<fs::path> ImageFolder::takeIn(const fs::path& source, std::int64_t ts) const {
    struct stat info {};
    int fd = openRegular(source, info);
    if (fd < 0) return std::nullopt;
    if (info.st_uid != ::geteuid()) {
        // Not a file the shell wrote for us: never move or remove it.
        ::close(fd);
        return std::nullopt;
    }
    std::optional<fs::path> taken;
    bool moveImpossible = false;
    for (int n = 0; n <= maxSuffix && !taken; ++n) {
        fs::path target = dir_ / numberedName("clip_", ts, n);
        if (!moveImpossible) {
            // NOREPLACE: a plain rename would silently overwrite an image of the same millisecond.
            if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
                struct stat moved {};
                // The name could have been swapped for something else between our check and
                // the rename; only the file we inspected may stay.
                if (::lstat(target.c_str(), &moved) != 0 || moved.st_ino != info.st_ino || moved.st_dev != info.st_dev) {
                    ::unlink(target.c_str());
                    break;
                }
                ::fchmod(fd, fileMode);
                taken = target;
                break;
            }
            if (errno == EEXIST) continue;
            moveImpossible = true;  // another file system, or a folder we may not change
        }
        if (copyTo(fd, target)) {
            taken = target;
            ::unlink(source.c_str());  // the shell's copy is ours to remove; failing that, it stays
            break;
        }
        if (errno != EEXIST) break;
    }
    ::close(fd);
    return taken;
}

bool ImageFolder::copyIn(const fs::path& source, const std::string& name) const {
    struct stat info {};
    int fd = openRegular(source, info);
    if (fd < 0) return false;
    bool ok = copyTo(fd, dir_ / name);
    ::close(fd);
    return ok;
}

std::optional<ImageFolder::NewFile> ImageFolder::createThumbnail(std::int64_t ts) const {
    return createMarked("thumb_", ts, ".png");
}

std::optional<ImageFolder::NewFile> ImageFolder::createTextTransfer(std::int64_t id) const {
    return createMarked("text_", id, ".txt");
}

std::optional<ImageFolder::NewFile> ImageFolder::createMarked(const char* prefix, std::int64_t ts, const char* extension) const {
    for (int n = 0; n <= maxSuffix; ++n) {
        fs::path target = dir_ / numberedName(prefix, ts, n, extension);
        // The name is marked before the file exists, so that a sweep never sees it unmarked.
        {
            std::lock_guard guard(writingMutex_);
            writing_.insert(target.filename().string());
        }
        int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode);
        if (fd >= 0) return NewFile{target, fd};
        int error = errno;
        finished(target);
        if (error != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

bool liesDirectlyIn(const fs::path& file, const fs::path& folder) {
    if (!file.is_absolute()) return false;
    fs::path name = file.filename();
    if (name.empty() || name == "." || name == "..") return false;
    std::error_code error;
    fs::path parent = fs::weakly_canonical(file.parent_path(), error);
    if (error) return false;
    fs::path own = fs::weakly_canonical(folder, error);
    if (error) return false;
    return parent == own;
}

bool ImageFolder::owns(const fs::path& file) const {
    return liesDirectlyIn(file, dir_);
}

void ImageFolder::finished(const fs::path& file) const {
    std::lock_guard guard(writingMutex_);
    writing_.erase(file.filename().string());
}

std::vector<fs::path> ImageFolder::unreferenced(const std::vector<std::string>& referenced) const {
    std::set<std::string> kept;
    for (const std::string& path : referenced)
        if (owns(path)) kept.insert(fs::path(path).filename().string());
    {
        std::lock_guard guard(writingMutex_);
        kept.insert(writing_.begin(), writing_.end());
    }
    std::vector<fs::path> out;
    std::error_code error;
    for (fs::directory_iterator it(dir_, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (kept.count(name) == 0 && !it->is_directory(error)) out.push_back(it->path());
    }
    return out;
}

void ImageFolder::removeOwned(const fs::path& file) const {
    // unlink removes a link itself, never its target, and refuses folders.
    if (owns(file)) ::unlink(file.c_str());
}

}  // namespace clipboard
