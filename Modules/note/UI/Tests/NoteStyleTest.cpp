/*
 * Checks text decorations, heading fonts and colours, and an image cache looked up by file path,
 * without opening a note window. The cache is static state that both of its tests use, so the
 * second one empties it before counting bytes and puts the old limit back at the end. Image files
 * are written to a temporary directory that goes away with its test.
 */
#include "NoteDecor.h"
#include "NoteImageCache.h"
#include "NoteStyle.h"

#include "ZentKit/Tests/TestApp.h"

#include <QFile>
#include <QTemporaryDir>
#include <QDateTime>

#include <gtest/gtest.h>

namespace note {
namespace {

TEST(NoteDecor, EqualityAndHashFollowTheKind) {
    auto image = std::make_shared<QImage>(4, 4, QImage::Format_RGB32);
    auto twin = std::make_shared<QImage>(*image);
    // The exact hash numbers are pinned: 3 for this code line, 12 for quote(2) and 20 for a rule.
    // A change in how kind and detail are packed into the hash shows up here.
    EXPECT_EQ(NoteDecor::code(true, false).hash(), 3u);
    EXPECT_EQ(NoteDecor::quote(2).hash(), 12u);
    EXPECT_EQ(NoteDecor::rule().hash(), 20u);
    EXPECT_EQ(NoteDecor::picture(image, {4, 4}), NoteDecor::picture(image, {4, 4}));
    EXPECT_EQ(NoteDecor::picture(image, {4, 4}).hash(), NoteDecor::picture(image, {4, 4}).hash());
    EXPECT_FALSE(NoteDecor::picture(image, {4, 4}) == NoteDecor::picture(twin, {4, 4}));  // identity, not pixels
    EXPECT_FALSE(NoteDecor::code(true, false) == NoteDecor::code(true, true));
    EXPECT_FALSE(NoteDecor::quote(1) == NoteDecor::rule());
}

TEST(NoteStyle, HeadingSizesClampToTheSixLevels) {
    zent::test::app();
    // Levels 0 and 9 lie outside the heading range and still get a usable size, 22 and 13 pixels.
    EXPECT_EQ(NoteStyle::headingFont(0).pixelSize(), 22);
    EXPECT_EQ(NoteStyle::headingFont(2).pixelSize(), 18);
    EXPECT_EQ(NoteStyle::headingFont(9).pixelSize(), 13);
    EXPECT_TRUE(NoteStyle::headingFont(3).bold());
    EXPECT_EQ(NoteStyle::dynamic(Qt::white, Qt::black).resolve(true), QColor(Qt::black));
}

TEST(NoteImageCache, LoadsOnceAndAgainAfterTheFileChanges) {
    zent::test::app();
    QTemporaryDir dir;
    QString path = dir.path() + "/a.png";
    // A missing file gives null, and that miss must not be remembered: the same path has to load
    // once the image is saved below.
    EXPECT_FALSE(NoteImageCache::image(path));
    QImage first(10, 5, QImage::Format_RGB32);
    first.fill(Qt::red);
    ASSERT_TRUE(first.save(path));
    auto loaded = NoteImageCache::image(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(NoteImageCache::image(path), loaded);  // the same object
    QImage second(20, 5, QImage::Format_RGB32);
    second.fill(Qt::blue);
    ASSERT_TRUE(second.save(path));
    // A rewrite within the same second still gets a new time, as a later write would.
    QFile rewritten(path);
    ASSERT_TRUE(rewritten.open(QIODevice::ReadWrite));
    ASSERT_TRUE(rewritten.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    rewritten.close();
    auto again = NoteImageCache::image(path);
    ASSERT_TRUE(again);
    // The old image is still held by loaded, so the new one cannot reuse its address and comparing
    // pointers is reliable. The width of 20 instead of 10 confirms which file was read.
    EXPECT_NE(again, loaded);
    EXPECT_EQ(again->width(), 20);
    QFile junk(dir.path() + "/junk.png");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an image");
    junk.close();
    // A file that exists but cannot be decoded gives null, just like a missing one.
    EXPECT_FALSE(NoteImageCache::image(junk.fileName()));
}

}  // namespace
}  // namespace note

namespace note {
namespace {

TEST(NoteImageCache, KeepsTheMostRecentlyUsedImagesWithinItsByteLimit) {
    QTemporaryDir dir;
    QStringList paths;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        paths << dir.path() + "/" + name;
        ASSERT_TRUE(image.save(paths.back()));
    }
    // Each image takes 100 * 100 * 4 = 40000 bytes, so the limit of 2 * one set below has room for
    // exactly two of the three.
    const qint64 one = QImage(100, 100, QImage::Format_ARGB32).sizeInBytes();
    const qint64 before = NoteImageCache::limit();
    NoteImageCache::setLimit(0);  // empties it
    NoteImageCache::setLimit(2 * one);
    auto a = NoteImageCache::image(paths[0]);
    auto b = NoteImageCache::image(paths[1]);
    EXPECT_EQ(NoteImageCache::image(paths[0]), a);  // a is now the most recent
    auto c = NoteImageCache::image(paths[2]);       // so b goes
    EXPECT_LE(NoteImageCache::bytesHeld(), 2 * one);
    EXPECT_EQ(NoteImageCache::image(paths[0]), a);
    EXPECT_EQ(NoteImageCache::image(paths[2]), c);
    EXPECT_NE(NoteImageCache::image(paths[1]), b);  // decoded anew
    // An image larger than the whole budget is shown but not kept.
    NoteImageCache::setLimit(one / 2);
    // Lowering the limit evicts at once, without waiting for the next load: 20000 bytes is less
    // than a single image.
    EXPECT_EQ(NoteImageCache::bytesHeld(), 0);
    auto big = NoteImageCache::image(paths[0]);
    ASSERT_TRUE(big);
    EXPECT_EQ(NoteImageCache::bytesHeld(), 0);
    NoteImageCache::setLimit(before);
}

}  // namespace
}  // namespace note
