#include "clipboard/Core/MirrorSnapshot.h"

#include "clipboard/Core/WordHash.h"
#include "ZentBase/OwnedDescriptor.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <future>
#include <system_error>
#include <vector>

namespace clipboard {
namespace {

constexpr char magic[8] = {'Z', 'C', 'L', 'I', 'P', 'M', 'I', 'R'};

// Native byte order: the file never leaves the machine, and the version guards its layout.
struct Header {
    char magic[8];
    std::uint32_t version;
    std::uint32_t itemBytes;
    std::int64_t stamp;
    std::int64_t changes;
    std::uint64_t items;
    std::uint64_t kindBytes;
    std::uint64_t arenaBytes;
    std::uint64_t checksum;  // of the header's bytes before it, then of the body
};
static_assert(sizeof(Header) == MirrorSnapshot::headerBytes);

// An item as written: id, ts, the packed offset and flags, the two sizes.
constexpr std::size_t itemBytes = 32;
constexpr unsigned kindShift = 40, pinnedBit = 56, hasSearchBit = 57, ownCopyBit = 58;
constexpr std::uint64_t offsetMask = (std::uint64_t(1) << kindShift) - 1;

// The sum of the header's fields with the items, kinds and padding; the arena's texts are
// summed apart (their sum comes from a thread of its own: see read), and the two made one.
std::uint64_t headSumOf(const Header& header, std::string_view head) {
    std::string_view fields(reinterpret_cast<const char*>(&header), offsetof(Header, checksum));
    return wordHash(head, wordHash(fields));
}

std::uint64_t checksumOf(std::uint64_t headSum, std::uint64_t textsSum) {
    const std::uint64_t sums[2] = {headSum, textsSum};
    return wordHash({reinterpret_cast<const char*>(sums), sizeof sums});
}

// Where the arena starts: the first page boundary after the header, items and kinds.
std::uint64_t arenaOffsetOf(std::uint64_t items, std::uint64_t kindBytes) {
    const std::uint64_t page = TextArena::pageBytes();
    return (MirrorSnapshot::headerBytes + items * itemBytes + kindBytes + page - 1) / page * page;
}

// The texts' sum while the items are read: their pieces on up to this many threads besides,
// each mapping its part of the file in one call first (a fault for every few pages cost the
// sum twice its time, and held up the items' read, whose faults wait on the same map).
constexpr std::size_t sumThreads = 2;

class TextsSum {
public:
    explicit TextsSum(std::string_view texts) : texts_(texts), sums_(hashPieces(texts.size())) {
        const std::size_t threads = std::min(sumThreads, sums_.size());
        // One piece is summed when asked for: a thread would not repay its start.
        if (threads < 2) return;
        for (std::size_t part = 0; part < threads; ++part) {
            const std::size_t first = sums_.size() * part / threads, end = sums_.size() * (part + 1) / threads;
            try {
                parts_.push_back(std::async(std::launch::async, [this, first, end] { sum(first, end); }));
            } catch (const std::system_error&) {
                // No thread to be had: the pieces left are summed when asked for.
                break;
            }
            summedElsewhere_ = end;
        }
    }
    ~TextsSum() {
        for (std::future<void>& part : parts_)
            if (part.valid()) part.wait();
    }
    TextsSum(const TextsSum&) = delete;
    TextsSum& operator=(const TextsSum&) = delete;

    std::uint64_t get() {
        sum(summedElsewhere_, sums_.size());
        for (std::future<void>& part : parts_) part.get();
        return sumOfPieceSums(sums_.data(), sums_.size());
    }

private:
    void sum(std::size_t first, std::size_t end) {
        if (first >= end) return;
        const std::string_view part = texts_.substr(first * hashPieceBytes, (end - first) * hashPieceBytes);
        TextArena::populateForReading(part.data(), part.size());
        for (std::size_t piece = first; piece < end; ++piece) sums_[piece] = pieceSum(texts_, piece);
    }

    std::string_view texts_;
    std::vector<std::uint64_t> sums_;
    std::vector<std::future<void>> parts_;
    std::size_t summedElsewhere_ = 0;  // pieces before it are the threads'
};

void readHeader(int fd, Header& header) {
    auto* to = reinterpret_cast<char*>(&header);
    std::size_t done = 0;
    while (done < sizeof header) {
        ssize_t got = ::pread(fd, to + done, sizeof header - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw MirrorSnapshot::Refused(std::string("无法读取:") + std::strerror(errno));
        if (got == 0) throw MirrorSnapshot::Refused("文件不完整");
        done += static_cast<std::size_t>(got);
    }
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw std::system_error(errno, std::generic_category(), "write");
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

class Mapping {
public:
    Mapping(int fd, std::size_t size) : size_(size) {
        // Read ahead in one go: the whole part is hashed and copied at once.
        void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (at == MAP_FAILED) throw MirrorSnapshot::Refused(std::string("无法映射:") + std::strerror(errno));
        data_ = static_cast<const char*>(at);
    }
    ~Mapping() { ::munmap(const_cast<char*>(data_), size_); }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    std::string_view bytes() const { return {data_, size_}; }

private:
    const char* data_ = nullptr;
    std::size_t size_;
};

std::size_t kindBytesOf(const std::vector<std::string>& kinds) {
    std::size_t bytes = 0;
    for (const std::string& kind : kinds) bytes += sizeof(std::uint32_t) + kind.size();
    return bytes;
}

}  // namespace

SearchMirror::Item MirrorSnapshot::itemAt(const char* at) {
    SearchMirror::Item item;
    std::int64_t id, ts;
    std::uint64_t packed;
    std::uint32_t sizes[2];
    std::memcpy(&id, at, 8);
    std::memcpy(&ts, at + 8, 8);
    std::memcpy(&packed, at + 16, 8);
    std::memcpy(sizes, at + 24, 8);
    item.id = id;
    item.ts = ts;
    item.folded = packed & offsetMask;
    item.kind = (packed >> kindShift) & 0xFFFF;
    item.pinned = (packed >> pinnedBit) & 1;
    item.hasSearch = (packed >> hasSearchBit) & 1;
    item.ownCopy = (packed >> ownCopyBit) & 1;
    item.foldedSize = sizes[0];
    item.searchSize = sizes[1];
    return item;
}

bool MirrorSnapshot::itemsAreWrittenAsHeld() {
    static const bool same = [] {
        static_assert(sizeof(SearchMirror::Item) == itemBytes);
        const std::uint64_t words[3] = {0x1122334455667788, 0x0102030405060708,
                                        0x123456789A | std::uint64_t(0xBEEF) << kindShift | std::uint64_t(1) << pinnedBit |
                                            std::uint64_t(1) << ownCopyBit};
        const std::uint32_t sizes[2] = {0xA1B2C3D4, 0x05F60718};
        char bytes[itemBytes];
        std::memcpy(bytes, words, sizeof words);
        std::memcpy(bytes + sizeof words, sizes, sizeof sizes);
        SearchMirror::Item held;
        std::memcpy(&held, bytes, itemBytes);
        const SearchMirror::Item decoded = itemAt(bytes);
        return held.id == decoded.id && held.ts == decoded.ts && held.folded == decoded.folded && held.kind == decoded.kind &&
               held.pinned == decoded.pinned && held.hasSearch == decoded.hasSearch && held.ownCopy == decoded.ownCopy &&
               held.foldedSize == decoded.foldedSize && held.searchSize == decoded.searchSize;
    }();
    return same;
}

std::size_t MirrorSnapshot::bytesToCopy(const SearchMirror& mirror) {
    return arenaOffsetOf(mirror.items_.size(), kindBytesOf(mirror.kinds_)) - headerBytes + mirror.arena_.size();
}

MirrorSnapshot MirrorSnapshot::copyOf(const SearchMirror& mirror, DatabaseGeneration generation, TextArena buffer) {
    MirrorSnapshot snapshot;
    snapshot.generation_ = generation;
    snapshot.items_ = mirror.items_.size();
    snapshot.kindBytes_ = kindBytesOf(mirror.kinds_);
    snapshot.arenaBytes_ = mirror.arena_.size();
    snapshot.body_ = std::move(buffer);
    snapshot.body_.clear();
    snapshot.body_.reserve(bytesToCopy(mirror));
    // Items go in 64 KiB at a time: large appends fault their pages in at once.
    std::array<char, 64 * 1024> chunk;
    std::size_t used = 0;
    for (const SearchMirror::Item& item : mirror.items_) {
        std::uint64_t packed = item.folded | std::uint64_t(item.kind) << kindShift | std::uint64_t(item.pinned) << pinnedBit |
                               std::uint64_t(item.hasSearch) << hasSearchBit | std::uint64_t(item.ownCopy) << ownCopyBit;
        std::uint32_t sizes[2] = {item.foldedSize, item.searchSize};
        char* at = chunk.data() + used;
        std::memcpy(at, &item.id, 8);
        std::memcpy(at + 8, &item.ts, 8);
        std::memcpy(at + 16, &packed, 8);
        std::memcpy(at + 24, sizes, 8);
        used += itemBytes;
        if (used == chunk.size()) {
            snapshot.body_.append({chunk.data(), used});
            used = 0;
        }
    }
    snapshot.body_.append({chunk.data(), used});
    for (const std::string& kind : mirror.kinds_) {
        auto length = static_cast<std::uint32_t>(kind.size());
        snapshot.body_.append({reinterpret_cast<const char*>(&length), sizeof length});
        snapshot.body_.append(kind);
    }
    const std::size_t arenaAt = arenaOffsetOf(snapshot.items_, snapshot.kindBytes_) - headerBytes;
    snapshot.body_.append(std::string(arenaAt - snapshot.body_.size(), '\0'));
    snapshot.body_.append(mirror.arena_.view());
    return snapshot;
}

void MirrorSnapshot::writeTo(int fd) const {
    Header header{};
    std::memcpy(header.magic, magic, sizeof magic);
    header.version = formatVersion;
    header.itemBytes = itemBytes;
    header.stamp = generation_.stamp;
    header.changes = generation_.changes;
    header.items = items_;
    header.kindBytes = kindBytes_;
    header.arenaBytes = arenaBytes_;
    std::string_view head = body_.view().substr(0, body_.size() - arenaBytes_);
    header.checksum = checksumOf(headSumOf(header, head), piecewiseHash(body_.view().substr(head.size())));
    writeAll(fd, {reinterpret_cast<const char*>(&header), sizeof header});
    writeAll(fd, body_.view());
}

std::optional<SearchMirror> MirrorSnapshot::read(const std::filesystem::path& file, DatabaseGeneration expected) {
    zent::OwnedDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw Refused(std::string("无法打开:") + std::strerror(errno));
    }
    struct stat info{};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) throw Refused("不是普通文件");
    const auto fileBytes = static_cast<std::uint64_t>(info.st_size);
    Header header;
    if (fileBytes < sizeof header) throw Refused("文件不完整");
    readHeader(fd.get(), header);
    if (std::memcmp(header.magic, magic, sizeof magic) != 0) throw Refused("不是搜索快照");
    // An older build's file: read from the rows and written anew, like one of another state.
    if (header.version < formatVersion) throw Refused("格式版本 " + std::to_string(header.version) + " 已过时", true);
    if (header.version != formatVersion || header.itemBytes != itemBytes)
        throw Refused("格式版本 " + std::to_string(header.version) + " 不符");
    if (DatabaseGeneration{header.stamp, header.changes} != expected) throw Refused("与历史库的状态不符", true);
    // Each bounded by the file first, so that the sum cannot overflow.
    if (header.items > fileBytes / itemBytes || header.kindBytes > fileBytes || header.arenaBytes > fileBytes ||
        arenaOffsetOf(header.items, header.kindBytes) + header.arenaBytes != fileBytes)
        throw Refused("大小与文件不符");
    const std::uint64_t arenaOffset = fileBytes - header.arenaBytes;
    Mapping head(fd.get(), arenaOffset);
    SearchMirror mirror;  // made before the sum of its texts below, so that it outlives the sum's thread
    try {
        mirror.arena_ = TextArena::adopt(fd.get(), arenaOffset, header.arenaBytes);
    } catch (const std::system_error& error) {
        throw Refused("无法映射:" + error.code().message());
    }
    // The texts, most of the file, are summed while the items are read, a piece at a time on
    // threads of their own once there are two pieces or more; one when the sum is asked for.
    TextsSum textsSum(mirror.arena_.view());
    // A damaged file is refused for its checksum, whatever its items look like.
    std::optional<Refused> refusal;
    try {
        decode(head.bytes(), mirror);
    } catch (const Refused& refused) {
        refusal = refused;
    }
    // The items' part while the texts are still being summed.
    const std::uint64_t headSum = headSumOf(header, head.bytes().substr(sizeof header));
    if (checksumOf(headSum, textsSum.get()) != header.checksum) throw Refused("校验和不符");
    if (refusal) throw *refusal;
    // Once the sum mapped the texts' pages in: sampled before, each piece faulted on its own.
    mirror.counts_ = sampleByteCounts(mirror.arena_.view());
    mirror.countedSize_ = mirror.arena_.size();
    return mirror;
}

void MirrorSnapshot::decode(std::string_view head, SearchMirror& mirror) {
    Header header;
    std::memcpy(&header, head.data(), sizeof header);
    std::string_view body = head.substr(sizeof header);
    std::string_view kinds = body.substr(header.items * itemBytes, header.kindBytes);
    while (!kinds.empty()) {
        std::uint32_t length;
        if (kinds.size() < sizeof length) throw Refused("类型表不完整");
        std::memcpy(&length, kinds.data(), sizeof length);
        kinds.remove_prefix(sizeof length);
        if (length > kinds.size() || mirror.kinds_.size() > UINT16_MAX) throw Refused("类型表不完整");
        std::string_view name = kinds.substr(0, length);
        // Filters find a kind by its name: one name, one index.
        if (std::find(mirror.kinds_.begin(), mirror.kinds_.end(), name) != mirror.kinds_.end()) throw Refused("类型重复");
        mirror.kinds_.emplace_back(name);
        kinds.remove_prefix(length);
    }
    const std::uint64_t arenaBytes = mirror.arena_.size();
    std::uint64_t live = 0;
    const char* written = body.data();
    mirror.items_.reserve(header.items);
    TextArena::populateForWriting(mirror.items_.data(), header.items * sizeof(SearchMirror::Item));
    if (itemsAreWrittenAsHeld()) {
        mirror.items_.resize(header.items);
        std::memcpy(mirror.items_.data(), written, header.items * itemBytes);
    } else {
        for (std::uint64_t i = 0; i < header.items; ++i) mirror.items_.push_back(itemAt(written + i * itemBytes));
    }
    for (std::uint64_t i = 0; i < header.items; ++i) {
        const SearchMirror::Item& item = mirror.items_[i];
        std::uint64_t packed;
        std::memcpy(&packed, written + i * itemBytes + 16, 8);
        const std::uint64_t end = SearchMirror::storedEnd(item);
        // Every text an item names lies inside the arena, the folded one no longer than the
        // text it folds (their sizes are 32 bits, the offset 40: no sum overflows).
        bool inArena = item.kind < mirror.kinds_.size() && item.foldedSize <= item.searchSize &&
                       (item.hasSearch || (item.foldedSize == 0 && item.searchSize == 0 && !item.ownCopy)) && end <= arenaBytes;
        if (!inArena || (packed >> (ownCopyBit + 1)) != 0) throw Refused("条目越出文本区");
        live += end - item.folded;
    }
    if (live > arenaBytes) throw Refused("条目相互重叠");
    mirror.wasted_ = arenaBytes - live;
    // The order every search relies on (reverse list order), as the built mirror kept it.
    if (!std::is_sorted(mirror.items_.begin(), mirror.items_.end(),
                        [&mirror](const SearchMirror::Item& a, const SearchMirror::Item& b) { return mirror.before(b, a); }))
        throw Refused("条目次序错乱");
    mirror.built_ = true;
}

}  // namespace clipboard
