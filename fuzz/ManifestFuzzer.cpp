// libFuzzer entry: module manifests as the shell reads them from disk.
#include "ZentProto/Manifest.h"
#include "ZentProto/RecordCodec.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    zent::ModuleManifest manifest;
    try {
        manifest = zent::decodeJSON<zent::ModuleManifest>(text);
    } catch (const std::exception&) {
        return 0;
    }
    // What reads must write, and read back.
    zent::decode<zent::ModuleManifest>(zent::encode(manifest));
    return 0;
}
