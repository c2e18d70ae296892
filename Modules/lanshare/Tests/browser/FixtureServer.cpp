// The file server alone on a folder, for the browser tests: prints the port it got, then
// serves until its standard input closes (so it ends with the script that started it).
//   lanshare-fixture-server <folder> [--upload <max bytes>] [--pin <digits>]
#include "lanshare/Core/HTTPServer.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: lanshare-fixture-server <folder> [--upload <max bytes>] [--pin <digits>]\n";
        return 2;
    }
    lanshare::HTTPServerOptions options;
    options.advertise = false;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--upload") == 0) {
            options.features.upload = true;
            options.features.uploadLimitBytes = std::stoll(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--pin") == 0) {
            options.features.pin = argv[i + 1];
        }
    }
    lanshare::HTTPServer server(0, argv[1], [](const lanshare::LanLog& entry) {
        std::cout << "log " << entry.kind << " " << entry.path << std::endl;
    }, options);
    std::cout << "port " << server.start() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
