#pragma once
// Requests run in a short-lived child, zent-http, one per request: the backend itself never maps
// libcurl or a TLS library. OpenSSL's libraries refuse to be unloaded and keep their global
// state until exit, which cost every backend that made one request some 1 MiB for its life.
// The request goes to the child's stdin (never argv or the environment: its headers and body
// may hold keys); the answer comes back on its stdout. A child per request keeps concurrent
// requests apart for nothing: no connection outlived its request before either, and a start
// (some 13 ms, mostly the TLS library's set-up) is small beside a request to a server far away.
#include "ZentHTTP/HTTPClient.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace zent::http {

struct HTTPChild {
    // The program: the build puts it beside the backends and the tests, the installation
    // beside the backends. Found from the running program's place, never from the working
    // directory or the environment.
    std::filesystem::path program;
    // How long the child may stay silent beyond the request's own time-out (which it keeps
    // itself) before it counts as hung: its start and its last check of the time-out.
    std::chrono::milliseconds grace{5000};

    static HTTPChild besideProgram();

    Response perform(const Request& request) const;
    bool isWebURL(const std::string& url) const;
};

}  // namespace zent::http
