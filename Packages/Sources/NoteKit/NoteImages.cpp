/*
 * Turns a pasted data URL into image bytes and stores images in one folder under the storage root.
 * The decoder yields bytes and an extension, which is the form the saving step takes; that step
 * picks a fresh file name, writes the file and returns a link relative to the note.
 */
#include "NoteKit/NoteFiles.h"
#include "NoteKit/NotePaths.h"
#include "NoteKit/NoteStore.h"

#include <mutex>

namespace note {
namespace {

// Image numbers are unique within a process; the time stamp in the name separates processes.
struct Counter {
    std::mutex lock;
    std::uint64_t v = 0;
    std::uint64_t next() {
        std::lock_guard guard(lock);
        return v++;
    }
};

// A local static is built once, at first use, even when several threads arrive together.
Counter& imageSeq() {
    static Counter counter;
    return counter;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard Base64; characters outside the alphabet are skipped, padding may end the text only.
std::optional<std::string> decodeBase64(std::string_view text) {
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0, digits = 0, padding = 0;
    for (char c : text) {
        if (c == '=') {
            ++padding;
            continue;
        }
        int v = base64Value(c);
        if (v < 0) continue;
        if (padding > 0) return std::nullopt;
        // The buffer is never cleared: old bits fall off the top, and at most 12 unread bits wait
        // at the bottom.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        ++digits;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xff);
        }
    }
    // One digit left over holds 6 bits, too few for a byte. Padding may be absent, but if present
    // it must fill the last group: "TQ==" has 2 digits and 2 signs and gives "M".
    if (digits % 4 == 1 || padding > 2 || (padding > 0 && (digits + padding) % 4 != 0)) return std::nullopt;
    return out;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

std::optional<DataURL> decodeDataURL(std::string_view text) {
    std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view header = text.substr(0, comma);
    std::string ext = contains(header, "jpeg") || contains(header, "jpg") ? "jpg"
                      : contains(header, "gif")                          ? "gif"
                      : contains(header, "webp")                         ? "webp"
                                                                         : "png";
    auto bytes = decodeBase64(text.substr(comma + 1));
    // No payload is no image: storing it would leave a 0-byte file behind a broken link.
    if (!bytes || bytes->empty()) return std::nullopt;
    return DataURL{std::move(*bytes), std::move(ext)};
}

std::optional<std::string> NoteStore::saveImage(std::int64_t id, std::string_view data, std::string_view ext,
                                                const std::optional<std::string>& notePath) {
    std::lock_guard guard(lock_);
    std::string root = storageDir();
    std::string folder = joinPath(root, "images");
    std::uint64_t seq = imageSeq().next();
    std::string lower(ext);
    for (auto& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    // Whatever is not one of these four becomes png, so no other text from the caller reaches the
    // file name.
    if (lower != "png" && lower != "jpg" && lower != "gif" && lower != "webp") lower = "png";
    std::string name = format("%Y-%m-%d-%H%M%S") + "-note" + std::to_string(windowId(id)) + "-" + std::to_string(seq) + "." + lower;
    try {
        atomicWriteNote(data, joinPath(folder, name));
    } catch (const std::exception&) {
        // Without a file no link is returned, so the note gains no reference to a missing image.
        return std::nullopt;
    }
    // One "../" for each folder between the root and the note: "work/a.md" has two components, so
    // depth is 1 and the link starts "../images/". Without a note path inside the root, depth
    // stays 0.
    std::size_t depth = 0;
    if (notePath)
        if (auto rel = relativeMaybeNew(*notePath, root)) depth = pathComponents(*rel).size() - 1;
    std::string link;
    for (std::size_t i = 0; i < depth; ++i) link += "../";
    return link + "images/" + name;
}

}  // namespace note
