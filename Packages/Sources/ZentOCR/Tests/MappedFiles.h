#pragma once
// Which files a process has mapped: shows whether the recognition plug-in and the libraries
// behind it are loaded.
#include <string_view>
#include <sys/types.h>

namespace zent::ocr::testing {

// Whether a file whose name contains `name` is mapped into the process.
bool mapsFile(pid_t pid, std::string_view name);

// The libraries only recognition needs: the engine, the plug-in, and what the engine links.
inline constexpr std::string_view recognitionLibraries[] = {"libtesseract.so", "zent-ocr-engine.so", "libarchive.so"};

}  // namespace zent::ocr::testing
