// libFuzzer entry: what a LAN peer sends the file server: the request head, its target and
// query, and the Range header against a file size taken from the input.
#include "lanshare/Core/ByteRange.h"
#include "lanshare/Core/RequestHead.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::int64_t fileSize = 0;
    if (size >= sizeof fileSize) {
        std::memcpy(&fileSize, data, sizeof fileSize);
        fileSize &= (std::int64_t(1) << 50) - 1;  // files, not numbers: never negative
    }
    std::string_view head(reinterpret_cast<const char*>(data), size);
    auto request = lanshare::RequestHead::parse(head);
    if (!request) return 0;
    lanshare::RequestTarget target = lanshare::RequestTarget::parse(request->target);
    target.queryItem("path");
    target.queryItem("");
    lanshare::ByteRange range = lanshare::ByteRange::apply(request->header("range"), fileSize);
    if (range.outcome == lanshare::ByteRange::Outcome::partial &&
        (range.start < 0 || range.end < range.start || range.end >= fileSize))
        std::abort();
    return 0;
}
