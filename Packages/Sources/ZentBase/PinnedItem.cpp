/*
 * Splits a path into a folder and a name, opens the folder, and asks the kernel about the item
 * through that descriptor and name. The constructor records the item's status and birth time, and
 * throws when the split, the open or the status call fails. look() asks again through the same
 * pair, while path() builds text from where the descriptor points now. The object owns the
 * descriptor, and a move hands it over.
 */
#include "ZentBase/PinnedItem.h"

#include "ZentBase/PathNames.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace zent {
namespace {

[[noreturn]] void fail(int code, const std::string& what) { throw std::system_error(code, std::generic_category(), what); }

// The path split into the folder to open and the name in it.
std::pair<std::string, std::string> splitOf(const std::string& given) {
    if (given.empty()) fail(ENOENT, "空路径");
    std::string path = given;
    const bool trailingSlash = path.size() > 1 && path.back() == '/';
    const std::string last = lastComponent(path);
    if (trailingSlash || last == "." || last == "..") {
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(given.c_str(), nullptr), &std::free);
        if (!resolved) fail(errno, given);
        path = resolved.get();
    }
    const std::vector<std::string> parts = pathComponents(path);
    if (parts.empty()) return {"/", "."};
    // No trailing slash is left here. "/etc" is cut at 0 and gives "/" and "etc", "notes/a.txt"
    // gives "notes" and "a.txt", and a bare "a.txt" gives "." and "a.txt".
    const auto slash = path.find_last_not_of('/');
    const auto cut = path.rfind('/', slash);
    if (cut == std::string::npos) return {".", parts.back()};
    return {cut == 0 ? "/" : path.substr(0, cut), parts.back()};
}

}  // namespace

PinnedItem::PinnedItem(const std::string& path) {
    auto [folderText, name] = splitOf(path);
    folder_ = ::open(folderText.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) fail(errno, folderText);
    folderText_ = std::move(folderText);
    name_ = std::move(name);
    if (::fstatat(folder_, name_.c_str(), &status_, AT_SYMLINK_NOFOLLOW) != 0) {
        // close() may overwrite errno, so it is saved first. The destructor does not run when a
        // constructor throws, so the folder is closed by hand.
        const int code = errno;
        ::close(folder_);
        fail(code, path);
    }
    struct statx sx {};
    // statx can succeed without a birth time; the mask tells whether the field was filled, and
    // otherwise born_ stays 0.
    if (::statx(folder_, name_.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        born_ = static_cast<std::int64_t>(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec;
}

PinnedItem::~PinnedItem() {
    if (folder_ >= 0) ::close(folder_);
}

PinnedItem::PinnedItem(PinnedItem&& other) noexcept
    : folder_(other.folder_), folderText_(std::move(other.folderText_)), name_(std::move(other.name_)),
      status_(other.status_), born_(other.born_) {
    // The moved-from object must not close the descriptor it gave away; -1 makes its destructor
    // skip the close.
    other.folder_ = -1;
}

std::optional<struct stat> PinnedItem::look(bool followLink) const {
    struct stat st {};
    if (::fstatat(folder_, name_.c_str(), &st, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return st;
}

std::string PinnedItem::folderPath() const {
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(folder_);
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length > 0 && target[0] == '/') return std::string(target, static_cast<std::size_t>(length));
    return resolveLinks(folderText_);
}

std::string PinnedItem::path() const {
    if (name_ == ".") return folderPath();
    return joinPath(folderPath(), name_);
}

bool isPlainKind(mode_t mode) { return S_ISREG(mode) || S_ISDIR(mode) || S_ISLNK(mode); }

}  // namespace zent
