/*
 * Moves a file into the user's Trash so that a desktop can restore it. The info text is built
 * first; then a name is claimed by creating its info file, and only after that is the file itself
 * moved under files/. If the move fails the info file is removed again, and a name already taken
 * leads to the next number.
 */
#include "NoteKit/Trash.h"

#include "NoteKit/NoteFiles.h"
#include "NoteKit/NotePaths.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace note {
namespace {

// Path= holds the original path percent-encoded, "/" kept, as the trash format asks.
std::string percentEncode(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high half of the byte comes first: 0xE6 gives E and 6, so "%E6".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string trashFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // An empty or relative value is passed over, and the folder under HOME is used instead.
    if (data && *data == '/') return joinPath(data, "Trash");
    const char* home = std::getenv("HOME");
    return joinPath(joinPath(home ? home : "/", ".local/share"), "Trash");
}

bool moveToTrash(const std::string& path, std::chrono::system_clock::time_point now) {
    const std::string trash = trashFolder();
    const std::string files = joinPath(trash, "files"), info = joinPath(trash, "info");
    std::error_code error;
    if (!makeFolders(files, error) || !makeFolders(info, error)) return false;

    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&t, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string body = "[Trash Info]\nPath=" + percentEncode(standardizePath(path)) + "\nDeletionDate=" + date + "\n";

    const std::string base = lastComponent(path);
    std::string stem = base, ext;
    // A dot at the very start does not begin an extension, so ".md" is all stem. The number goes
    // before the last extension: "a.md" becomes "a 2.md".
    if (auto dot = base.rfind('.'); dot != std::string::npos && dot > 0) {
        stem = base.substr(0, dot);
        ext = base.substr(dot);
    }
    for (int n = 1; n < 10000; ++n) {
        std::string name = n == 1 ? base : stem + " " + std::to_string(n) + ext;
        std::string infoPath = joinPath(info, name + ".trashinfo");
        // Creating the info file exclusively claims the name against other trashing programs.
        int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        bool written = ::write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
        // The close stands first in the expression so that the descriptor is released even after a
        // failed write.
        written = ::close(fd) == 0 && written;
        if (written && moveNoReplace(path, joinPath(files, name))) return true;
        // Saved at once, because unlink may overwrite the errno that decides about another try.
        int code = errno;
        ::unlink(infoPath.c_str());
        // The name can be free under info/ and still be taken under files/; then the next number
        // is tried. Any other failure ends the attempt.
        if (written && code == EEXIST) continue;
        return false;
    }
    return false;
}

}  // namespace note
