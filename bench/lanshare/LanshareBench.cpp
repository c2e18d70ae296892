// Figures of the sharing server on loopback: requests per second of folder listings, and the
// throughput of large ranged downloads (one stream, then four at once), measured with wrk, each
// beside nginx (one worker, autoindex, its access log on) serving the same folder.
#include "lanshare/Core/HTTPServer.h"
#include "lanshare/Core/Lan.h"
#include "lanshare/Core/ListingCache.h"

#include "ZentBase/ChildProcess.h"

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t bigFileBytes = 512u * 1024 * 1024;
constexpr int listedFiles = 100;

void makeTree(const std::filesystem::path& root) {
    std::filesystem::create_directories(root);
    for (int i = 0; i < listedFiles; ++i)
        std::ofstream(root / ("照片 " + std::to_string(i) + ".jpg")) << std::string(1000 + i * 37, 'x');
    std::filesystem::create_directories(root / "文件夹");
    // Real bytes rather than a sparse file: the page cache then holds what a shared video would.
    std::ofstream big(root / "big.bin", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (std::size_t written = 0; written < bigFileBytes; written += block.size()) big.write(block.data(), block.size());
}

// The line of wrk's report that starts with the label, e.g. "Requests/sec:   41234.56".
std::string figure(const std::string& report, const std::string& label) {
    std::smatch match;
    if (std::regex_search(report, match, std::regex(label + R"(\s+(\S+))"))) return match[1];
    return "?";
}

// A port nobody listens on right now, for nginx.
std::uint16_t freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// nginx in the foreground with one worker, its files beside the tree; its pid, or -1.
pid_t startNginx(const std::filesystem::path& dir, const std::filesystem::path& root, std::uint16_t port) {
    const std::filesystem::path conf = dir / "nginx.conf";
    std::ofstream(conf) << "worker_processes 1;\ndaemon off;\npid " << (dir / "nginx.pid").string()
                        << ";\nerror_log " << (dir / "error.log").string()
                        << ";\nevents { worker_connections 1024; }\nhttp {\n  include /etc/nginx/mime.types;\n"
                        << "  access_log " << (dir / "access.log").string() << ";\n"
                        << "  client_body_temp_path " << dir.string() << ";\n  proxy_temp_path " << dir.string()
                        << ";\n  fastcgi_temp_path " << dir.string() << ";\n  uwsgi_temp_path " << dir.string()
                        << ";\n  scgi_temp_path " << dir.string() << ";\n  sendfile on;\n"
                        << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << root.string()
                        << ";\n    charset utf-8;\n    location / { autoindex on; }\n    location /dl/ { alias "
                        << root.string() << "/; }\n  }\n}\n";
    std::vector<std::string> arguments{"nginx", "-p", dir.string(), "-c", conf.string()};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "nginx", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    // Ready once it answers.
    for (int i = 0; i < 100; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (up) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

std::string wrk(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"wrk"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    zent::ChildOptions options;
    options.timeout = std::chrono::seconds(60);
    const zent::ChildResult result = zent::runChild(argv, options);
    if (result.exitStatus != 0) {
        std::fprintf(stderr, "wrk failed: %s\n", result.err.c_str());
        std::exit(1);
    }
    return result.out;
}

}  // namespace

int main() {
    if (!zent::findProgram("wrk")) {
        std::fprintf(stderr, "bench-lanshare: wrk is missing; scripts/bootstrap installs it\n");
        return 1;
    }
    char pattern[] = "/tmp/lanshare-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    const std::filesystem::path root = std::filesystem::path(pattern) / "share";
    makeTree(root);
    // Listing pages are only kept for folders that have not changed in the last two seconds
    // (a change that close may share the folder's timestamp); a shared folder browsed for real
    // was not written the moment before.
    std::this_thread::sleep_for(std::chrono::milliseconds(lanshare::ListingCache::settleNs / 1'000'000 + 100));

    // The log goes where the module keeps it, as it does when sharing for real.
    const auto lan = std::make_shared<lanshare::Lan>(lanshare::LanCfg{}, pattern);
    lanshare::HTTPServer::Options options;
    options.advertise = false;
    lanshare::HTTPServer server(0, root, [&lan](const lanshare::LanLog& entry) { lan->log(entry); }, options);
    const std::string ours = "http://127.0.0.1:" + std::to_string(server.start());

    // Readable by nginx's worker, which may run as another user.
    ::chmod(pattern, 0755);
    const std::uint16_t nginxPort = freePort();
    const pid_t nginx = startNginx(pattern, root, nginxPort);
    if (nginx < 0) std::fprintf(stderr, "bench-lanshare: nginx did not start; only our figures follow\n");
    const std::string theirs = "http://127.0.0.1:" + std::to_string(nginxPort);

    const std::string range = "Range: bytes=0-" + std::to_string(256 * 1024 * 1024 - 1);
    for (const auto& [name, base] : {std::pair{"lanshare", ours}, std::pair{"nginx", theirs}}) {
        if (name == std::string("nginx") && nginx < 0) break;
        const std::string listing = wrk({"-t2", "-c32", "-d5s", base + "/"});
        std::printf("%-8s listing of %d files, 32 connections:   %s requests/s\n", name, listedFiles,
                    figure(listing, "Requests/sec:").c_str());
        const std::string single = wrk({"-t1", "-c1", "-d5s", "-H", range, base + "/dl/big.bin"});
        std::printf("%-8s 256 MiB ranged download, 1 stream:      %s/s\n", name, figure(single, "Transfer/sec:").c_str());
        const std::string four = wrk({"-t4", "-c4", "-d5s", "-H", range, base + "/dl/big.bin"});
        std::printf("%-8s 256 MiB ranged download, 4 streams:     %s/s in all\n", name,
                    figure(four, "Transfer/sec:").c_str());
    }
    if (nginx >= 0) {
        ::kill(nginx, SIGTERM);
        ::waitpid(nginx, nullptr, 0);
    }

    std::filesystem::remove_all(pattern);
    return 0;
}
