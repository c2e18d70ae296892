#pragma once
// The libraries only recognition needs: the engine, the plug-in, and what the engine links.
#include <string_view>

namespace zent::ocr::testing {

inline constexpr std::string_view recognitionLibraries[] = {"libtesseract.so", "zent-ocr-engine.so", "libarchive.so"};

}  // namespace zent::ocr::testing
