// Relative times, the entry picture's choice of file and icon, and downscaling.
#include "ClipImages.h"
#include "ClipTestKit.h"
#include "EntryThumb.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace clipboard::test {
namespace {

// Units are cut down, never rounded up: 3 599 000 ms is 59.98 minutes and reads as 59. Each unit
// starts exactly on its boundary, so 60 000 ms is already one minute.
TEST(Ago, EachBoundaryGivesItsUnit) {
    const std::int64_t now = 1'700'000'000'000;
    const std::pair<std::int64_t, const char*> cases[] = {
        {59'900, "刚刚"},          {60'000, "1分钟前"},   {3'599'000, "59分钟前"}, {3'600'000, "1小时前"},
        {86'399'000, "23小时前"}, {86'400'000, "1天前"}, {-600'000, "刚刚"},
    };
    // A negative age puts the entry in the future, here by ten minutes, as after a clock change;
    // it reads as just now.
    for (auto [age, text] : cases) EXPECT_EQ(ago(now - age, now), text) << age;
}

// The choice rests on the preview text alone, as these names are not looked up on disk. One name
// with an extension gives a document; a name without one, a list of names or an empty preview
// gives a folder.
TEST(EntryThumbChoice, KindAndPreviewPickTheIcon) {
    auto files = [](std::string preview) {
        ClipEntry e = textEntry(1, std::move(preview));
        e.kind = "files";
        return e;
    };
    EXPECT_EQ(EntryThumb::symbol(files("a.txt")), "doc");
    EXPECT_EQ(EntryThumb::symbol(files("Downloads")), "folder");
    EXPECT_EQ(EntryThumb::symbol(files("a.txt, b.txt")), "folder");
    EXPECT_EQ(EntryThumb::symbol(files("")), "folder");
    EXPECT_EQ(EntryThumb::symbol(textEntry(1, "x")), "doc.text");
}

TEST(EntryThumbChoice, TheThumbnailFileIsShownAndTheFullImageNeverReadInItsPlace) {
    // EntryThumb is a widget, so the application object has to exist before the first one is made.
    zent::test::app();
    QTemporaryDir dir;
    QImage big(400, 200, QImage::Format_RGB32);
    big.fill(Qt::red);
    QString full = dir.filePath("full.png");
    ASSERT_TRUE(big.save(full));
    ClipEntry image = textEntry(1, "");
    image.kind = "image";
    image.path = full.toStdString();
    // The thumbnail is named but missing, while the full image is readable. The symbol must appear
    // all the same.
    image.thumbPath = dir.filePath("missing-thumb.png").toStdString();
    EntryThumb withBrokenThumb(image, 28);
    EXPECT_FALSE(withBrokenThumb.showsPicture());
    EXPECT_EQ(withBrokenThumb.iconName(), "photo");
    // With no thumbnail named at all, the full image is used, scaled down: 400 by 200 becomes 160
    // wide.
    image.thumbPath.reset();
    EntryThumb withoutThumb(image, 28);
    EXPECT_TRUE(withoutThumb.showsPicture());
    EXPECT_EQ(ClipImages::thumb(full.toStdString()).width(), 160);
}

TEST(Downscaled, KeepsTheAspectAndRefusesWhatIsNoImage) {
    QTemporaryDir dir;
    QImage big(3200, 800, QImage::Format_RGB32);
    big.fill(Qt::blue);
    ASSERT_TRUE(big.save(dir.filePath("wide.png")));
    QImage small = ClipImages::downscaled(dir.filePath("wide.png").toStdString(), 1600);
    // The limit applies to the longer side: 3200 is halved to 1600, so 800 becomes 400.
    EXPECT_EQ(small.size(), QSize(1600, 400));
    // The name ends in .png but the content is text, so the result is a null image. The file is
    // closed first so that its bytes are on disk when it is read.
    QFile text(dir.filePath("note.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();
    EXPECT_TRUE(ClipImages::downscaled(dir.filePath("note.png").toStdString(), 160).isNull());
}

}  // namespace
}  // namespace clipboard::test
