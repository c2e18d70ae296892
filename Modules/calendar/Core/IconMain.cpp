// zent-calendar-icon DAY: draws the calendar's tray icon for the day text DAY ("17") and writes
// its trayIconWidth × trayIconHeight R, G, B, A bytes to stdout. The backend runs it once a day:
// the drawing's peak of heap (cairo, FreeType, fontconfig's font list) and the libraries' relocated
// data end with this process instead of staying in the backend's partly used pages.
#include "calendar/Core/IconDrawing.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

bool writeAll(const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zent-calendar-icon DAY\n");
        return 2;
    }
    try {
        if (!writeAll(calendar::drawCalendarIcon(argv[1]))) {
            std::fprintf(stderr, "zent-calendar-icon: cannot write the icon: %s\n", std::strerror(errno));
            return 1;
        }
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "zent-calendar-icon: %s\n", error.what());
        return 1;
    }
    return 0;
}
