/*
 * Produces a ZIP archive of a folder piece by piece, without compression and without a temporary
 * file. next is the driver: it reads from the current file, closes it with endFile, asks
 * beginNextEntry for the next header, and writes the central directory when the walk is over. The
 * walk is depth first over a stack of open directories. offset_ counts the bytes produced so far
 * and must follow each byte written, since entry positions and the directory's start are taken
 * from it.
 */
#include "lanshare/Core/ZipStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>

namespace lanshare {
namespace {

// Written low byte first, so 0x04034b50 goes out as 50 4B 03 04, the familiar "PK" mark.
constexpr std::uint32_t localSignature = 0x04034b50;
constexpr std::uint32_t descriptorSignature = 0x08074b50;
constexpr std::uint32_t centralSignature = 0x02014b50;
constexpr std::uint32_t end64Signature = 0x06064b50;
constexpr std::uint32_t locator64Signature = 0x07064b50;
constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint16_t utf8Names = 0x0800;
// Tells the reader that checksum and sizes stand in a descriptor behind the data, as they are
// unknown when the header goes out.
constexpr std::uint16_t sizesFollow = 0x0008;
constexpr std::uint16_t zip64Version = 45;
constexpr std::uint16_t plainVersion = 20;
// With Unix as the maker, readers take the file mode from the upper half of the external
// attributes.
constexpr std::uint16_t madeOnUnix = 3 << 8;
// The largest value of a 32-bit field is reserved: it means that the real one stands in the zip64
// data. Limits are therefore tested with >=, and max16 works the same way.
constexpr std::uint64_t max32 = 0xFFFFFFFFu;
constexpr std::uint64_t max16 = 0xFFFFu;
constexpr std::size_t readPiece = 1 << 20;

void put16(std::string& out, std::uint64_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
void put32(std::string& out, std::uint64_t value) {
    put16(out, value & 0xFFFF);
    put16(out, (value >> 16) & 0xFFFF);
}
void put64(std::string& out, std::uint64_t value) {
    put32(out, value & max32);
    put32(out, value >> 32);
}

// MS-DOS time and date of a modification time, local as zip tools read them; 1980 at the earliest.
std::pair<std::uint16_t, std::uint16_t> dosStamp(std::time_t seconds) {
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // tm_year counts from 1900, so 80 is 1980; earlier times become 1 January 1980, midnight.
    if (local.tm_year < 80) return {0, (1 << 5) | 1};
    // Seconds are kept in steps of two. 13:45:30 gives 26624 + 1440 + 15 = 28079, and 5 March 2024
    // gives 22528 + 96 + 5 = 22629.
    const auto time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    const auto date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    return {time, date};
}

// An empty side adds no slash, which covers the share's root as base and the top level of the
// archive.
std::string join(const std::string& a, const std::string& b) { return a.empty() ? b : b.empty() ? a : a + "/" + b; }

}  // namespace

ZipStream::ZipStream(const SharedFolder& folder, std::string folderRelPath)
    : folder_(folder), base_(std::move(folderRelPath)) {}

ZipStream::~ZipStream() {
    // Folders remain on the stack when a download is given up midway.
    for (OpenFolder& open : stack_) ::closedir(open.dir);
}

void ZipStream::emit(std::string& out, std::string_view bytes) {
    out += bytes;
    offset_ += bytes.size();
}

bool ZipStream::beginNextEntry(std::string& out) {
    if (!started_) {
        started_ = true;
        std::optional<OpenedPath> root = folder_.open(base_, O_RDONLY | O_DIRECTORY);
        struct stat info {};
        // When the folder cannot be opened, next goes straight to the central directory and the
        // archive comes out empty.
        if (!root || ::fstat(root->file.get(), &info) != 0) return false;
        DIR* dir = ::fdopendir(root->file.get());
        if (!dir) return false;
        // The directory stream owns the descriptor now and closedir will close it; keeping it in
        // the handle as well would close it twice.
        static_cast<void>(root->file.release());
        seenFolders_.insert({info.st_dev, info.st_ino});
        stack_.push_back({dir, ""});
    }
    while (!stack_.empty()) {
        OpenFolder& top = stack_.back();
        const dirent* item = ::readdir(top.dir);
        if (!item) {
            ::closedir(top.dir);
            stack_.pop_back();
            continue;
        }
        const std::string name = item->d_name;
        // Also skips "." and "..", which readdir reports.
        if (name.starts_with('.')) continue;
        const std::string inside = join(top.relPath, name);
        // The listing's rules, by the same gate: hidden names and links out never open.
        std::optional<OpenedPath> found = folder_.open(join(base_, inside), O_PATH);
        struct stat info {};
        if (!found || ::fstat(found->file.get(), &info) != 0) continue;

        Central entry;
        entry.name = inside;
        // Taken before the header is emitted, so it points at the header's first byte.
        entry.offset = offset_;
        std::tie(entry.dosTime, entry.dosDate) = dosStamp(info.st_mtime);
        if (S_ISDIR(info.st_mode)) {
            // A link back up the tree would make the archive endless.
            if (!seenFolders_.insert({info.st_dev, info.st_ino}).second) continue;
            // The O_PATH descriptor cannot be listed, so the folder is opened again through it.
            const std::string self = "/proc/self/fd/" + std::to_string(found->file.get());
            DIR* dir = ::opendir(self.c_str());
            if (!dir) continue;
            stack_.push_back({dir, inside});
            // The trailing slash is what marks a folder in a ZIP, and it lets empty folders appear
            // too.
            entry.name += '/';
            entry.folder = true;
        } else if (S_ISREG(info.st_mode)) {
            // Reopened through the descriptor: the very file just checked, never a device or FIFO.
            const std::string self = "/proc/self/fd/" + std::to_string(found->file.get());
            file_ = FileHandle(::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
            if (!file_) continue;
            // The size at the start is what the header promises room for; a file that grows while
            // it is read is cut there.
            left_ = static_cast<std::uint64_t>(info.st_size);
            // Has to be settled before the data is read, because the header announces the width of
            // the descriptor's sizes. left_ caps the reading, so the size cannot outgrow this
            // choice.
            entry.zip64 = left_ >= max32;
        } else {
            continue;
        }

        std::string header;
        put32(header, localSignature);
        put16(header, entry.zip64 ? zip64Version : plainVersion);
        // A folder has no data and no descriptor; its zero checksum and sizes are final.
        put16(header, utf8Names | (entry.folder ? 0 : sizesFollow));
        put16(header, 0);  // stored
        put16(header, entry.dosTime);
        put16(header, entry.dosDate);
        put32(header, 0);  // checksum and sizes follow the data
        put32(header, entry.zip64 ? max32 : 0);
        put32(header, entry.zip64 ? max32 : 0);
        put16(header, entry.name.size());
        // Two bytes of tag, two of length and two 8-byte sizes make 20.
        put16(header, entry.zip64 ? 20 : 0);
        header += entry.name;
        if (entry.zip64) {
            put16(header, 0x0001);
            put16(header, 16);
            put64(header, 0);
            put64(header, 0);
        }
        emit(out, header);
        // next and endFile update entries_.back(), so the entry must be in place before file data
        // is read.
        entries_.push_back(std::move(entry));
        return true;
    }
    return false;
}

void ZipStream::endFile(std::string& out) {
    // next takes an open file_ as a sign of data still to send; left open, the same file would be
    // ended again.
    file_.reset();
    Central& entry = entries_.back();
    std::string descriptor;
    put32(descriptor, descriptorSignature);
    put32(descriptor, entry.crc);
    // The width must match the header: 24 bytes in all with zip64, 16 without. Both sizes are
    // equal because the data is stored as it is.
    if (entry.zip64) {
        put64(descriptor, entry.size);
        put64(descriptor, entry.size);
    } else {
        put32(descriptor, entry.size);
        put32(descriptor, entry.size);
    }
    emit(out, descriptor);
}

void ZipStream::writeCentralDirectory(std::string& out) {
    // Kept before the loop, as emit moves offset_ on.
    const std::uint64_t start = offset_;
    for (const Central& entry : entries_) {
        const bool bigSize = entry.zip64 || entry.size >= max32;
        const bool farOffset = entry.offset >= max32;
        std::string extra;
        // The extra field holds just the values whose normal field is set to max32, sizes before
        // offset. A small file beyond 4 GiB gets the offset alone, 8 bytes.
        if (bigSize || farOffset) {
            std::string values;
            if (bigSize) {
                put64(values, entry.size);
                put64(values, entry.size);
            }
            if (farOffset) put64(values, entry.offset);
            put16(extra, 0x0001);
            put16(extra, values.size());
            extra += values;
        }
        std::string header;
        put32(header, centralSignature);
        put16(header, madeOnUnix | zip64Version);
        put16(header, extra.empty() ? plainVersion : zip64Version);
        put16(header, utf8Names | (entry.folder ? 0 : sizesFollow));
        put16(header, 0);
        put16(header, entry.dosTime);
        put16(header, entry.dosDate);
        put32(header, entry.crc);
        put32(header, bigSize ? max32 : entry.size);
        put32(header, bigSize ? max32 : entry.size);
        put16(header, entry.name.size());
        put16(header, extra.size());
        put16(header, 0);  // comment
        put16(header, 0);  // disk
        put16(header, 0);  // internal attributes
        // Fixed modes, not those of the source: rwxr-xr-x for folders, with the MS-DOS directory
        // bit 0x10, and rw-r--r-- for files.
        put32(header, entry.folder ? ((040755u << 16) | 0x10u) : (0100644u << 16));
        put32(header, farOffset ? max32 : entry.offset);
        header += entry.name;
        header += extra;
        emit(out, header);
    }
    const std::uint64_t size = offset_ - start;
    const std::uint64_t count = entries_.size();
    const bool zip64 = count >= max16 || size >= max32 || start >= max32;
    std::string end;
    if (zip64) {
        // Nothing of end has been emitted yet, so offset_ is where the zip64 record will start;
        // the locator points there.
        const std::uint64_t recordAt = offset_;
        put32(end, end64Signature);
        // Bytes of the record after this field: two 2-byte, two 4-byte and four 8-byte values, 4 +
        // 8 + 32 = 44.
        put64(end, 44);
        put16(end, madeOnUnix | zip64Version);
        put16(end, zip64Version);
        put32(end, 0);
        put32(end, 0);
        put64(end, count);
        put64(end, count);
        put64(end, size);
        put64(end, start);
        put32(end, locator64Signature);
        put32(end, 0);
        put64(end, recordAt);
        put32(end, 1);
    }
    put32(end, endSignature);
    put16(end, 0);
    put16(end, 0);
    // Values too large become the reserved maximum, which sends the reader to the zip64 record.
    put16(end, std::min(count, max16));
    put16(end, std::min(count, max16));
    put32(end, std::min(size, max32));
    put32(end, std::min(start, max32));
    put16(end, 0);
    emit(out, end);
}

// Returns the next piece, an empty string once the archive is complete, or nothing when reading
// fails. limit must be above 0, or the empty result would look like the end. Headers and the
// directory are added whole, so a piece can exceed limit.
std::optional<std::string> ZipStream::next(std::size_t limit) {
    std::string out;
    while (!finished_ && out.size() < limit) {
        if (file_) {
            Central& entry = entries_.back();
            // Reached at once for an empty file, which gets its descriptor right behind the
            // header.
            if (left_ == 0) {
                endFile(out);
                continue;
            }
            // The loop condition keeps out.size() below limit, so the subtraction cannot wrap.
            // Data may pass the limit by one byte.
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>({left_, readPiece, limit - out.size() + 1}));
            const std::size_t before = out.size();
            out.resize(before + want);
            const ssize_t got = ::read(file_.get(), out.data() + before, want);
            if (got < 0) return std::nullopt;
            out.resize(before + static_cast<std::size_t>(got));
            // A file that shrank while read ends where its bytes end; the descriptor says so.
            if (got == 0) left_ = 0;
            left_ -= static_cast<std::uint64_t>(got);
            // Carries the checksum on from the previous piece, so the file is read just once.
            entry.crc = static_cast<std::uint32_t>(
                ::crc32(entry.crc, reinterpret_cast<const Bytef*>(out.data() + before), static_cast<uInt>(got)));
            // Counts what was really read, which is less than the announced size if the file
            // shrank.
            entry.size += static_cast<std::uint64_t>(got);
            // Data is read straight into out, past emit, so it is counted here.
            offset_ += static_cast<std::uint64_t>(got);
            continue;
        }
        if (!beginNextEntry(out)) {
            writeCentralDirectory(out);
            finished_ = true;
        }
    }
    return out;
}

}  // namespace lanshare
