/*
 * Folds a text into a 64-bit hash that wraps on overflow and prints it zero-padded, so the length
 * is fixed.
 */
#include "NoteKit/NoteRevision.h"

#include <cstdint>
#include <cstdio>

namespace note {

std::string noteRevision(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    // Unsigned, so bytes above 127 are not sign-extended in the xor.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

}  // namespace note
