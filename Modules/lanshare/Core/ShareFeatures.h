#pragma once
// What a sharing session offers beyond read-only downloads, from the module settings.
#include <cstdint>
#include <string>

namespace lanshare {

struct ShareFeatures {
    static constexpr std::int64_t defaultUploadLimitMB = 2048;

    bool upload = false;  // browsers may put files into the shared folder
    std::int64_t uploadLimitBytes = defaultUploadLimitMB << 20;
    std::string pin;       // 4 to 6 digits asked once per browser; empty: open to all
    bool thumbnails = true;  // small pictures of images in the listing
};

}  // namespace lanshare
