#pragma once
// What the recognition plug-in exports: one function that makes an engine. Both sides are
// built together, so the interface is plain C++ behind a C name.
#include "ZentOCR/Engine.h"

namespace zent::ocr {

using MakePluginEngine = Engine* (*)(const EngineOptions& options);

inline constexpr const char* pluginFileName = "zent-ocr-engine.so";
inline constexpr const char* makePluginEngineSymbol = "zent_ocr_make_engine";

}  // namespace zent::ocr
