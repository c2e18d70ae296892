#include "screenshot/Core/Sha256.h"

#include "ZentBase/SharedLibrary.h"

#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <stdexcept>

namespace screenshot {
namespace {

// libcrypto, opened by the first signature: only the translation service signs its requests,
// and linked in it would cost the backend some 0.5 MiB of relocated data from its start. It
// refuses to be unloaded, so once opened it stays.
struct Crypto {
    zent::SharedLibrary library{"libcrypto.so." + std::to_string(OPENSSL_VERSION_MAJOR)};
    decltype(&::EVP_Digest) digest = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;

    Crypto() {
        library.bind("EVP_Digest", digest);
        library.bind("EVP_sha256", sha256);
    }
};

const Crypto& crypto() {
    static const Crypto opened;
    return opened;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
    const Crypto& c = crypto();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (c.digest(bytes.data(), bytes.size(), digest, &length, c.sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 失败");
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

}  // namespace screenshot
