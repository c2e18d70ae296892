/*
 * Spells each byte from the kernel's random source as two hex digits, so 16 bytes give 32
 * characters.
 */
#include "lanshare/Core/RandomText.h"

#include <sys/random.h>

#include <stdexcept>
#include <vector>

namespace lanshare {

std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    std::size_t got = 0;
    while (got < raw.size()) {
        // getrandom may hand over fewer bytes than asked, so each call continues after those
        // already stored.
        const ssize_t n = ::getrandom(raw.data() + got, raw.size() - got, 0);
        if (n <= 0) throw std::runtime_error("没有随机数可用");
        got += static_cast<std::size_t>(n);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : raw) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

}  // namespace lanshare
