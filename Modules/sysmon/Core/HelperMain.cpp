// zent-sysmon-helper: the part of the system monitor that runs with administrator rights.
//   zent-sysmon-helper list        prints every listening TCP socket in the field form
//   zent-sysmon-helper kill <pid>  sends SIGKILL to the process, when it holds a listening socket;
//                                  succeeds only when the process is gone afterwards
// It reads the real /proc only and takes nothing but a validated number from its caller.
#include "sysmon/Core/ListeningSockets.h"
#include "sysmon/Core/Ports.h"

#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

int usage() {
    std::fputs("usage: zent-sysmon-helper list | kill <pid>\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
        std::string text = sysmon::Ports::fieldText(sysmon::listeningSockets("/"));
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "kill") == 0) {
        std::string_view text(argv[2]);
        std::int32_t pid = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
        // Digits only: "-1" would signal every process, "0" our own group.
        if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos ||
            error != std::errc() || end != text.data() + text.size() || pid < 2)
            return usage();
        if (!sysmon::Ports::killNow(pid)) {
            std::fprintf(stderr, "kill: process %d not ended (no listening socket, or it still runs)\n", pid);
            return 1;
        }
        return 0;
    }
    return usage();
}
