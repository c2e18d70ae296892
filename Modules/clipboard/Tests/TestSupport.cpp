/*
 * Shared fixtures for the clipboard tests: scratch directories, generated images, random text and
 * databases with earlier table layouts. The image writers and readers are made to fit together, as
 * the two-coloured pictures use colours that isReddish and isBluish tell apart even after lossy
 * compression or scaling. The random text is likewise built from pieces that the list filters and
 * LIKE searches react to. Helpers that write or create something report failure through gtest,
 * while those that read return an empty or zero value.
 */
#include "TestSupport.h"

#include "clipboard/Core/ClipDB.h"
#include "ZentProto/UnicodeText.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace clipboard::test {

// mkdtemp replaces the X's in place, so it needs a writable string, and the finished name is read
// back from that string.
TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zent-clip-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

// The overload with an error code keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// lstat reports on a symbolic link itself, not its target. The mask keeps the permission bits with
// setuid, setgid and sticky; 0 also stands for a file that can't be examined.
unsigned modeOf(const fs::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

namespace {

// The caller owns the result and must destroy it. With an odd width the middle column is blue: at
// width 5, columns 0 and 1 are red and 2 to 4 blue.
PIX* halves(int width, int height) {
    PIX* pix = pixCreate(width, height, 32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixSetRGBPixel(pix, x, y, x < width / 2 ? 220 : 20, 20, x < width / 2 ? 20 : 220);
    return pix;
}

// Holds the LIKE wildcards, the strings the /url filter looks for, and letters whose case mapping
// goes beyond ASCII.
const char* const textPieces[] = {"ka", "Lo", "mi", "HTTP", "http", "://", "剪", "贴", "板", "é", "É", " ", "  ", "\n", "%", "_",
                                  "x", "Z", "q", "50", "ß", "ǅ", "#1", "tas", "a"};

}  // namespace

std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives between 0 and maxPieces pieces, so the text may be empty. maxPieces must not be negative,
// since -1 would make the modulus zero.
std::string randomText(std::mt19937& random, int maxPieces) {
    std::string text;
    int n = static_cast<int>(random() % static_cast<unsigned>(maxPieces + 1));
    for (int i = 0; i < n; ++i) text += textPieces[random() % std::size(textPieces)];
    return text;
}

const ListFilter listFilters[3] = {
    {"", ""},
    {"/pic", " AND kind='image'"},
    {"/url", " AND kind='text' AND (search LIKE '%http%' OR search LIKE '%://%')"},
};

// The term is trimmed and lower-cased before binding, and the values must stay in the order term,
// limit, offset. A row whose id is not an integer shows up as 0 instead of vanishing.
std::vector<std::int64_t> statementPage(zent::store::Database& db, const char* condition, const std::string& term,
                                        std::int64_t limit, std::int64_t offset) {
    std::vector<std::int64_t> ids;
    for (const auto& row : db.query(ClipDB::listStatement(condition),
                                    {zent::lowerCased(zent::trimSpacesAndTabs(term)), limit, offset}))
        ids.push_back(zent::store::integerOf(row[0]).value_or(0));
    return ids;
}

// ASSERT macros return from the enclosing function, so this helper has to be void, and a failure
// ends the helper but not the calling test.
void writeHalvesPNG(const fs::path& file, int width, int height) {
    PIX* pix = halves(width, height);
    ASSERT_EQ(pixWrite(file.c_str(), pix, IFF_PNG), 0);
    pixDestroy(&pix);
}

// One bit per pixel keeps huge pictures cheap: 8000 x 8000 takes about 8 MB instead of 256 MB at
// 32 bits. Zeroed pixels are white at this depth.
void writeBlankPNG(const fs::path& file, int width, int height) {
    PIX* pix = pixCreate(width, height, 1);
    ASSERT_EQ(pixWrite(file.c_str(), pix, IFF_PNG), 0);
    pixDestroy(&pix);
}

void writeHalvesJPEG(const fs::path& file, int width, int height) {
    PIX* pix = halves(width, height);
    ASSERT_EQ(pixWriteJpeg(file.c_str(), pix, 90, 0), 0);
    pixDestroy(&pix);
}

void addExifOrientation(const fs::path& jpeg, int orientation) {
    std::string bytes = fileBytes(jpeg);
    ASSERT_GE(bytes.size(), 2u);
    // Big-endian TIFF with one IFD entry: tag 0x0112, type SHORT, count 1, the value.
    std::string tiff = std::string("MM\0\x2a\0\0\0\x08", 8) + std::string("\0\x01", 2) +
                       std::string("\x01\x12\0\x03\0\0\0\x01", 8) + std::string(1, '\0') +
                       std::string(1, static_cast<char>(orientation)) + std::string(2, '\0') + std::string(4, '\0');
    std::string body = std::string("Exif\0\0", 6) + tiff;
    // The segment length counts its own two bytes but not the marker. Here 6 + 26 + 2 = 34, stored
    // high byte first as 00 22.
    std::size_t length = body.size() + 2;
    std::string segment = std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + body;
    // Offset 2 is just behind the start-of-image marker; everything after it moves back.
    bytes.insert(2, segment);
    std::ofstream(jpeg, std::ios::binary | std::ios::trunc) << bytes;
}

void writeTextPNG(const fs::path& file, const std::vector<std::string>& lines) {
    const int lineHeight = 80;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, 900, lineHeight * static_cast<int>(lines.size()) + 40);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 40);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Baselines lie 80 apart from 70 on. Two lines give a height of 200 with baselines at 70
        // and 150.
        cairo_move_to(cr, 30, 70 + lineHeight * static_cast<double>(i));
        cairo_show_text(cr, lines[i].c_str());
    }
    // The context and surface must be gone before Cairo's static data is reset, and the write
    // status is asserted only after the cleanup.
    cairo_destroy(cr);
    cairo_status_t written = cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
    // Cairo and fontconfig keep font caches for the life of the process; drop them so that
    // the leak checker of sanitizer builds sees only our own allocations.
    cairo_debug_reset_static_data();
    FcFini();
    ASSERT_EQ(written, CAIRO_STATUS_SUCCESS);
}

PixelSize imageSize(const fs::path& file) {
    PIX* pix = pixRead(file.c_str());
    if (pix == nullptr) return {};
    PixelSize size{pixGetWidth(pix), pixGetHeight(pix)};
    pixDestroy(&pix);
    return size;
}

RGB pixelAt(const fs::path& file, int x, int y) {
    PIX* pix = pixRead(file.c_str());
    if (pix == nullptr) return {};
    // The conversion returns a handle of its own, so both images have to be destroyed.
    PIX* rgb = pixConvertTo32(pix);
    l_int32 r = 0, g = 0, b = 0;
    pixGetRGBPixel(rgb, x, y, &r, &g, &b);
    pixDestroy(&rgb);
    pixDestroy(&pix);
    return {r, g, b};
}

// The drawn red of 220 and 20 passes with a wide margin, while an even blend of the halves, 120 in
// both channels, is neither reddish nor bluish.
bool isReddish(RGB c) {
    return c.r > 150 && c.b < 100;
}

bool isBluish(RGB c) {
    return c.b > 150 && c.r < 100;
}

// Whatever the database logs becomes a test failure, but a non-fatal one, so the test runs on.
zent::store::Database openDatabase(const fs::path& file) {
    return zent::store::Database(file, [](std::string_view line) { ADD_FAILURE() << "test database: " << line; });
}

// Unlike the legacy layout below, this one has neither the search nor the ocr_text column. Both
// need a database without an entries table.
void createOldLayout(zent::store::Database& db) {
    ASSERT_TRUE(db.executeScript(
        "CREATE TABLE entries (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, text TEXT, path TEXT, "
        "preview TEXT NOT NULL, source TEXT, source_bundle TEXT, pinned INTEGER NOT NULL DEFAULT 0, ts INTEGER NOT NULL);"));
}

void createLegacyLayout(zent::store::Database& db) {
    ASSERT_TRUE(db.executeScript(
        "CREATE TABLE entries (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, text TEXT, path TEXT, "
        "preview TEXT NOT NULL, search TEXT, source TEXT, source_bundle TEXT, ocr_text TEXT, "
        "pinned INTEGER NOT NULL DEFAULT 0, ts INTEGER NOT NULL);"));
}

}  // namespace clipboard::test
