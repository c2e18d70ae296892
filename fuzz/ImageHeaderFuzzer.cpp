// libFuzzer entry: image headers as the recognisers weigh them before decoding a file.
#include "ZentOCR/ImageHeader.h"

#include <leptonica/allheaders.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        setMsgSeverity(L_SEVERITY_NONE);  // the library's complaints about damaged files
        return true;
    }();
    (void)quiet;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto dimensions = zent::ocr::declaredSize(bytes);
    auto pixels = zent::ocr::declaredPixels(bytes);
    // Both read the same header; the decoding cost covers at least the picture.
    if (dimensions.has_value() != pixels.has_value()) std::abort();
    if (dimensions && *pixels < dimensions->width * dimensions->height) std::abort();
    return 0;
}
