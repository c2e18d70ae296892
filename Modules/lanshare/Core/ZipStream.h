#pragma once
// A folder of the share as a zip archive, made while it is sent: entries stored as they are
// (no compression: photos and videos gain nothing), sizes and checksums in data descriptors
// after each file since they are known only once it is read, and zip64 records where sizes,
// offsets or the number of entries outgrow the classic fields. The listing's rules hold:
// hidden names and links that lead out are left out; a folder reached twice is taken once.
#include "lanshare/Core/BodyParts.h"
#include "lanshare/Core/FileHandle.h"
#include "lanshare/Core/SharedFolder.h"

#include <dirent.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace lanshare {

class ZipStream final : public BodySource {
public:
    // folderRelPath: the folder beneath the shared one ("" for the share itself), as listed.
    ZipStream(const SharedFolder& folder, std::string folderRelPath);
    ~ZipStream() override;

    std::optional<std::string> next(std::size_t limit) override;

private:
    struct Central {
        std::string name;
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
        std::uint64_t offset = 0;
        std::uint16_t dosTime = 0, dosDate = 0;
        bool folder = false;
        bool zip64 = false;  // the local header carried zip64 sizes
    };
    struct OpenFolder {
        DIR* dir = nullptr;
        std::string relPath;  // beneath the zipped folder
    };

    // Adds the next entry's local header (and opens its file); false when every entry is out.
    bool beginNextEntry(std::string& out);
    void endFile(std::string& out);
    void writeCentralDirectory(std::string& out);
    void emit(std::string& out, std::string_view bytes);

    SharedFolder folder_;
    std::string base_;  // the zipped folder beneath the shared one
    std::vector<OpenFolder> stack_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seenFolders_;  // device and inode
    std::vector<Central> entries_;
    FileHandle file_;
    std::uint64_t left_ = 0;  // bytes of the current file still to read
    std::uint64_t offset_ = 0;  // bytes of the archive made so far
    bool started_ = false;
    bool finished_ = false;
};

}  // namespace lanshare
