#pragma once
// Fixtures shared by the clipboard tests: scratch folders, image files made on the spot, and
// direct looks into a store's database.
#include "ZentStore/Database.h"

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace clipboard::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

unsigned modeOf(const std::filesystem::path& file);
// The file's bytes; empty when it cannot be read.
std::string fileBytes(const std::filesystem::path& file);

// Up to `maxPieces` pieces of text that searches trip over: ASCII in both cases, Chinese,
// accented letters, LIKE's wildcards, spaces and line ends.
std::string randomText(std::mt19937& random, int maxPieces);
// The list statement's filters, as the search box has always had them.
struct ListFilter {
    const char* prefix;
    const char* condition;
};
extern const ListFilter listFilters[3];
// The ids of one page the list statement gives for a term as typed after the filter's prefix.
std::vector<std::int64_t> statementPage(zent::store::Database& db, const char* condition, const std::string& term,
                                        std::int64_t limit, std::int64_t offset);

// An image whose left half is red and right half blue, as PNG or JPEG.
void writeHalvesPNG(const std::filesystem::path& file, int width, int height);
void writeHalvesJPEG(const std::filesystem::path& file, int width, int height);
// A white one-bit PNG: small on disk however many pixels it has.
void writeBlankPNG(const std::filesystem::path& file, int width, int height);
// Inserts an EXIF block carrying the orientation tag right after the JPEG's start marker.
void addExifOrientation(const std::filesystem::path& jpeg, int orientation);
// Black text lines on white, drawn with a CJK font, written as PNG.
void writeTextPNG(const std::filesystem::path& file, const std::vector<std::string>& lines);

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};
PixelSize imageSize(const std::filesystem::path& file);
// Red, green, blue of one pixel.
struct RGB {
    int r = 0, g = 0, b = 0;
};
RGB pixelAt(const std::filesystem::path& file, int x, int y);
bool isReddish(RGB c);
bool isBluish(RGB c);

// A connection of the test's own to a store's database; failures fail the test.
zent::store::Database openDatabase(const std::filesystem::path& file);

// The table of the oldest layout: no search, thumb, icon path, recognised text or fingerprint.
void createOldLayout(zent::store::Database& db);
// The layout of an older installation's history: texts and recognition, no thumbnails,
// icon paths or fingerprints.
void createLegacyLayout(zent::store::Database& db);

// The ids of a page of entries, in order.
template <class Entries>
std::vector<std::int64_t> idsOf(const Entries& entries) {
    std::vector<std::int64_t> ids;
    for (const auto& entry : entries) ids.push_back(entry.id);
    return ids;
}

}  // namespace clipboard::test
