/*
 * Replaces a file in one step: the bytes go to a temporary in the target's own folder, are synced,
 * and are then renamed over the target, so a reader finds the old content or the new, not a
 * mixture. The temporary's name carries the target's name and the writer's process id. The cleanup
 * functions read that id back to tell leftovers of ended processes from writes still under way.
 * Writing reports failure by throwing, while cleanup returns how many files it removed.
 */
#include "ZentBase/AtomicWrite.h"
#include "ZentBase/LineWriter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <charconv>
#include <system_error>

namespace zent {
namespace {

constexpr int attempts = 16;  // exclusive creation fails only on a name taken, planted or not

// For "a.md" written by process 42 the full name is ".a.md.tmp-42-" plus 16 hex digits. writerOf
// and the folder sweep take this shape apart, so all of them must change together.
std::string temporaryPrefix(std::string_view targetName) {
    std::string prefix = ".";
    prefix += targetName;
    prefix += ".tmp-";
    return prefix;
}

std::string randomHex() {
    unsigned char bytes[8];
    std::size_t got = 0;
    // getrandom may be interrupted by a signal or return fewer bytes than asked, so the loop goes
    // on until all eight are there.
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        got += static_cast<std::size_t>(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Takes the error as an argument because unlink may change errno; callers likewise save it before
// closing the descriptor.
[[noreturn]] void fail(int error, const std::filesystem::path& temporary, const char* step) {
    ::unlink(temporary.c_str());
    throw std::system_error(error, std::generic_category(), std::string(step) + " " + temporary.string());
}

// The writer's process id in a temporary's name, or 0.
pid_t writerOf(std::string_view fileName, std::string_view targetName) {
    std::string prefix = temporaryPrefix(targetName);
    if (fileName.substr(0, prefix.size()) != prefix) return 0;
    std::string_view rest = fileName.substr(prefix.size());
    std::size_t dash = rest.find('-');
    // Both the process id and the random part must be present: "42-9f" passes, while "42", "-9f"
    // and "42-" do not.
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) return 0;
    pid_t pid = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    // The number must fill everything up to the dash, so "4x-9f" is refused. Zero and negative ids
    // are refused as well, since kill would take them as process groups.
    if (error != std::errc() || end != rest.data() + dash || pid <= 0) return 0;
    for (char c : rest.substr(dash + 1))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
    return pid;
}

// Removes a temporary whose writer is gone; a writer that still runs may be mid-write.
bool removeIfStale(const std::filesystem::path& temporary, pid_t writer) {
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone proves that it
    // is gone; EPERM means it runs under another user. If the id has been reused, the file simply
    // stays for now.
    if (writer == 0 || ::kill(writer, 0) == 0 || errno != ESRCH) return false;
    return ::unlink(temporary.c_str()) == 0;
}

}  // namespace

bool isAtomicWriteTemporary(std::string_view fileName, std::string_view targetName) {
    return writerOf(fileName, targetName) != 0;
}

std::size_t removeStaleTemporaries(const std::filesystem::path& target) {
    std::error_code error;
    std::size_t removed = 0;
    std::string targetName = target.filename().string();
    // A folder that cannot be opened sets the error and gives an empty loop, so the result is 0.
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), error)) {
        std::string name = entry.path().filename().string();
        if (removeIfStale(entry.path(), writerOf(name, targetName))) ++removed;
    }
    return removed;
}

std::size_t removeStaleTemporariesUnder(const std::filesystem::path& folder) {
    std::error_code error;
    std::size_t removed = 0;
    auto options = std::filesystem::directory_options::skip_permission_denied;
    for (std::filesystem::recursive_directory_iterator it(folder, options, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        // The last mark is taken, as the target's own name may contain ".tmp-". In ".x.tmp-42-ab"
        // the mark is at 2 and the target name is "x"; a mark below 2 would leave that name empty.
        std::size_t mark = name.rfind(".tmp-");
        if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 2) continue;
        if (removeIfStale(it->path(), writerOf(name, std::string_view(name).substr(1, mark - 1)))) ++removed;
    }
    return removed;
}

void atomicWrite(std::string_view bytes, const std::filesystem::path& target) {
    detail::atomicWrite(bytes, target, randomHex);
}

void detail::atomicWrite(std::string_view bytes, const std::filesystem::path& target,
                         const std::function<std::string()>& randomPart) {
    std::filesystem::path folder = target.parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);

    mode_t mode = 0600;
    struct stat existing {};
    // A replaced regular file keeps its permission bits, with owner read and write added: 0444
    // becomes 0644. A new file gets 0600.
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) mode = (existing.st_mode & 07777) | 0600;

    // Exclusive and without following links: a name planted by someone else, a symbolic link
    // to a file of ours included, is never written through, only passed over.
    std::string prefix = temporaryPrefix(target.filename().string()) + std::to_string(::getpid()) + "-";
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = folder / (prefix + randomPart());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a taken name is worth another try with a new random part, up to 16 in all; any
        // other error, such as a missing permission, ends the loop at once.
        if (fd < 0 && (errno != EEXIST || attempt + 1 == attempts))
            throw std::system_error(errno, std::generic_category(), "open " + temporary.string());
    }

    if (!writeFully(fd, bytes)) {
        int error = errno;
        ::close(fd);
        fail(error, temporary, "write");
    }
    // fchmod, not the open mode: the creation mask must not narrow a kept mode.
    if (mode != 0600 && ::fchmod(fd, mode) != 0) {
        int error = errno;
        ::close(fd);
        fail(error, temporary, "fchmod");
    }
    // The data has to be on disk before the rename, or a crash could leave the target's name on a
    // file with missing content.
    if (::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        fail(error, temporary, "fsync");
    }
    // The descriptor is given up whatever close returns, so it is not closed again; close can
    // still report a late write error.
    if (::close(fd) != 0) fail(errno, temporary, "close");
    if (::rename(temporary.c_str(), target.c_str()) != 0) fail(errno, temporary, "rename");

    // The rename itself lives in the folder: without this a crash may bring the old file back.
    int folderFD = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // From here on the target already holds the new bytes. An exception now means that the rename
    // may not survive a crash, not that the old content is still in place.
    if (folderFD < 0) throw std::system_error(errno, std::generic_category(), "open " + folder.string());
    int synced = ::fsync(folderFD);
    int error = errno;
    ::close(folderFD);
    if (synced != 0) throw std::system_error(error, std::generic_category(), "fsync " + folder.string());
}

}  // namespace zent
