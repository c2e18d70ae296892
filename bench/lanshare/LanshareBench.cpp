// Figures of the sharing server on loopback: requests per second of folder listings, and the
// throughput of large ranged downloads (one stream, then four at once), measured with wrk.
#include "lanshare/Core/HTTPServer.h"

#include "ZentBase/ChildProcess.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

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

    lanshare::HTTPServer::Options options;
    options.advertise = false;
    lanshare::HTTPServer server(0, root, [](const lanshare::LanLog&) {}, options);
    const std::string base = "http://127.0.0.1:" + std::to_string(server.start());

    const std::string listing = wrk({"-t2", "-c32", "-d5s", base + "/"});
    std::printf("listing of %d files, 32 connections:   %s requests/s\n", listedFiles,
                figure(listing, "Requests/sec:").c_str());

    const std::string range = "Range: bytes=0-" + std::to_string(256 * 1024 * 1024 - 1);
    const std::string single = wrk({"-t1", "-c1", "-d5s", "-H", range, base + "/dl/big.bin"});
    std::printf("256 MiB ranged download, 1 stream:      %s/s\n", figure(single, "Transfer/sec:").c_str());
    const std::string four = wrk({"-t4", "-c4", "-d5s", "-H", range, base + "/dl/big.bin"});
    std::printf("256 MiB ranged download, 4 streams:     %s/s in all\n", figure(four, "Transfer/sec:").c_str());

    std::filesystem::remove_all(pattern);
    return 0;
}
