// libFuzzer entry: the input is split into chunks, pushed through the line framer, and every
// line is decoded as a frame and, when it reads, written back and read again.
#include "ZentProto/LineFramer.h"
#include "ZentProto/RPC.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A small limit makes the over-long path reachable with small inputs.
    zent::LineFramer framer(size % 2 == 0 ? 64 : zent::RPC::maxFrameBytes);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t chunk = 1 + (size % 7);
    for (std::size_t at = 0; at < input.size(); at += chunk) {
        for (const std::string& line : framer.push(input.substr(at, chunk))) {
            zent::Frame frame;
            try {
                frame = zent::Frame::decode(line);
            } catch (const std::exception&) {
                continue;
            }
            std::string encoded;
            try {
                encoded = frame.encodedLine();
            } catch (const zent::JSONEncodeError&) {
                continue;
            }
            zent::Frame again = zent::Frame::decode(encoded);
            // Doubles may come back as ints, so compare the written forms, not the frames.
            if (again.encodedLine() != encoded) std::abort();
        }
    }
    return 0;
}
