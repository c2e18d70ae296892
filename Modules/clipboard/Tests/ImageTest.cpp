// Thumbnails, orientation and the images folder's file rules.
#include "TestSupport.h"

#include "clipboard/Core/ExifOrientation.h"
#include "clipboard/Core/ImageFolder.h"
#include "clipboard/Core/Thumbnailer.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace clipboard;
using namespace clipboard::test;

namespace {

// Binary mode keeps every byte as stored, which the signature and EXIF checks below rely on. A
// file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Thumbnailer, LongerSideBecomes320) {
    TempDir dir;
    ImageFolder images(dir / "images");
    struct Case {
        int width, height;
        PixelSize thumb;
    };
    // The longer side is brought down to 320 and the other follows in proportion: 4000x1000
    // shrinks by 12.5, so 1000 becomes 80. A picture already within 320, such as 200x100, keeps
    // its size and is not enlarged. The odd 641 must still land on exactly 320.
    const Case cases[] = {{4000, 1000, {320, 80}}, {1000, 4000, {80, 320}}, {200, 100, {200, 100}}, {641, 641, {320, 320}}};
    for (const Case& c : cases) {
        fs::path source = dir / "source.png";
        writeHalvesPNG(source, c.width, c.height);
        auto thumb = drawThumbnail(images, source, 1);
        ASSERT_TRUE(thumb) << c.width << "x" << c.height;
        EXPECT_EQ(imageSize(*thumb), c.thumb) << c.width << "x" << c.height;
        // A PNG file starts with one non-text byte followed by these three letters, hence the
        // offset of 1.
        EXPECT_EQ(readFile(*thumb).substr(1, 3), "PNG");
        // Every case draws with the id 1, so the thumbnail is removed to keep a later case from
        // meeting an earlier one's file.
        fs::remove(*thumb);
    }
}

TEST(Thumbnailer, RotatedJPEGComesOutUpright) {
    TempDir dir;
    ImageFolder images(dir / "images");
    // Stored 800x400 with red on the left. Each orientation names where that left edge must end up.
    struct Case {
        int orientation;
        PixelSize size;
        bool redFirst;  // red at the top (portrait results) or at the left (landscape ones)
    };
    // 800x400 scales by 0.4 to 320x160, and orientations 5, 6 and 8 swap the sides to 160x320.
    // With 6 the stored left edge becomes the top, so red comes first; with 8 it becomes the
    // bottom, so red comes last.
    const Case cases[] = {{1, {320, 160}, true}, {2, {320, 160}, false}, {3, {320, 160}, false},
                          {6, {160, 320}, true}, {8, {160, 320}, false}, {5, {160, 320}, true}};
    for (const Case& c : cases) {
        fs::path jpeg = dir / ("photo" + std::to_string(c.orientation) + ".jpg");
        writeHalvesJPEG(jpeg, 800, 400);
        addExifOrientation(jpeg, c.orientation);
        // Proves that the tag really is in the file and is read back, since the drawing below is
        // handed the orientation as a number.
        EXPECT_EQ(exifOrientation(readFile(jpeg)), c.orientation);
        auto thumb = drawThumbnail(images, jpeg, c.orientation);
        ASSERT_TRUE(thumb) << c.orientation;
        PixelSize size = imageSize(*thumb);
        EXPECT_EQ(size, c.size) << c.orientation;
        bool portrait = size.height > size.width;
        // Samples lie ten pixels in from each end on the middle line, away from the outer edge and
        // from the border between the colours, where JPEG and scaling blend them. A 160x320 result
        // is read at (80, 10) and (80, 310).
        RGB first = portrait ? pixelAt(*thumb, size.width / 2, 10) : pixelAt(*thumb, 10, size.height / 2);
        RGB last = portrait ? pixelAt(*thumb, size.width / 2, size.height - 10) : pixelAt(*thumb, size.width - 10, size.height / 2);
        EXPECT_EQ(isReddish(first), c.redFirst) << c.orientation;
        EXPECT_EQ(isBluish(last), c.redFirst) << c.orientation;
    }
}

TEST(Thumbnailer, TransparencySurvivesScaling) {
    TempDir dir;
    ImageFolder images(dir / "images");
    PIX* pix = pixCreate(640, 320, 32);
    // Leptonica gives a new 32-bit image three samples per pixel; without the fourth, the alpha
    // byte would not be written to the PNG.
    pixSetSpp(pix, 4);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 640; ++x) pixSetPixel(pix, x, y, x < 320 ? 0xff000000u | 0xff : 0x0000ff00u);
    fs::path source = dir / "alpha.png";
    ASSERT_EQ(pixWrite(source.c_str(), pix, IFF_PNG), 0);
    pixDestroy(&pix);
    auto thumb = drawThumbnail(images, source, 1);
    ASSERT_TRUE(thumb);
    PIX* out = pixRead(thumb->c_str());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(pixGetSpp(out), 4);
    l_uint32 left = 0, right = 0;
    // 640x320 halves to 320x160, so row 80 is the middle, and columns 10 and 310 lie well inside
    // the opaque and the transparent half. Alpha is the lowest byte of a pixel.
    pixGetPixel(out, 10, 80, &left);
    pixGetPixel(out, 310, 80, &right);
    EXPECT_EQ(left & 0xff, 0xffu);
    EXPECT_EQ(right & 0xff, 0u);
    pixDestroy(&out);
}

TEST(Thumbnailer, UnreadableImageLeavesNothing) {
    setMsgSeverity(L_SEVERITY_NONE);  // the failure is the expected outcome here
    TempDir dir;
    ImageFolder images(dir / "images");
    // The temporary stream closes at the end of the statement, so the bytes are on disk before
    // they are read.
    std::ofstream(dir / "junk.png") << "not an image";
    EXPECT_FALSE(drawThumbnail(images, dir / "junk.png", 5));
    EXPECT_FALSE(drawThumbnail(images, dir / "missing.png", 5));
    // A failed drawing must not leave a partial file behind either.
    EXPECT_TRUE(fs::is_empty(images.dir()));
}

TEST(ExifOrientation, AbsentOrDamagedTagsMeanUpright) {
    EXPECT_EQ(exifOrientation(""), 1);
    EXPECT_EQ(exifOrientation("\xFF\xD8\xFF\xE1\xFF\xFF"), 1);  // segment longer than the data
    // The length is given because the data holds NUL bytes, at which a plain literal would be cut
    // off. This line and the next differ only in the tag's value: 6 is taken as it is, while 9
    // lies outside 1 to 8 and falls back to 1.
    EXPECT_EQ(tiffOrientation(std::string("II\x2a\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0", 22)), 6);
    EXPECT_EQ(tiffOrientation(std::string("II\x2a\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x09\0\0\0", 22)), 1);
    // The directory offset, 255, points past the eight bytes there are.
    EXPECT_EQ(tiffOrientation(std::string("II\x2a\0\xff\0\0\0", 8)), 1);
}

TEST(ImageFolder, OwnsOnlyEntriesDirectlyInside) {
    TempDir dir;
    ImageFolder images(dir / "images");
    fs::create_directory(dir / "images" / "sub");
    // The link leads back to the parent folder, so a path through it looks as if it were inside
    // but names a file outside.
    fs::create_directory_symlink(dir.path(), dir / "images" / "escape");
    struct Case {
        fs::path path;
        bool owned;
    };
    // No clip_1.png is ever created, so the answer cannot depend on the file being there. A
    // relative path and one without a file name are refused too.
    const Case cases[] = {
        {dir / "images" / "clip_1.png", true},
        {dir / "images" / "sub" / "clip_1.png", false},
        {dir / "images" / ".." / "clip_1.png", false},
        {dir / "images" / "escape" / "clip_1.png", false},
        {dir / "clip_1.png", false},
        {"images/clip_1.png", false},
        {dir / "images" / "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(images.owns(c.path), c.owned) << c.path;
}

TEST(ImageFolder, RemovingALinkKeepsItsTarget) {
    TempDir dir;
    ImageFolder images(dir / "images");
    std::ofstream(dir / "target.txt") << "keep";
    fs::create_symlink(dir / "target.txt", dir / "images" / "clip_9.png");
    images.removeOwned(dir / "images" / "clip_9.png");
    // symlink_status looks at the link itself, where a plain exists would follow it to the target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "images" / "clip_9.png")));
    EXPECT_TRUE(fs::exists(dir / "target.txt"));
}

TEST(ImageFolder, CopiesWhenItCannotMove) {
    TempDir dir;
    ImageFolder images(dir / "images");
    // /dev/shm is another file system on Linux, so rename fails there with EXDEV.
    fs::path elsewhere = fs::path("/dev/shm") / ("zent-clip-" + std::to_string(::getpid()) + ".png");
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    writeHalvesPNG(elsewhere, 4, 4);
    auto taken = images.takeIn(elsewhere, 42);
    std::error_code ignored;
    bool leftBehind = fs::exists(elsewhere, ignored);
    // Cleaned up before the first assertion, because a failing ASSERT leaves the test at once and
    // the file lies outside the temporary folder.
    fs::remove(elsewhere, ignored);
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, dir / "images" / "clip_42.png");
    EXPECT_EQ(modeOf(*taken), 0600u);
    EXPECT_EQ(imageSize(*taken), (PixelSize{4, 4}));
    // Falling back to a copy must still behave as a move: the source is gone afterwards.
    EXPECT_FALSE(leftBehind);
}

}  // namespace
