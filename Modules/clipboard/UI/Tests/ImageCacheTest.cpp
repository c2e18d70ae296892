// The image cache: a budget of bytes, the least recently used leaving first.
#include "ImageCache.h"

#include <gtest/gtest.h>

#include <map>

namespace clipboard::test {
namespace {

// 10 × 10 ARGB: 400 bytes each, so a budget of 1000 holds two.
struct Reads {
    std::map<std::string, int> count;
    // Returns a reader that counts its calls under the key. It holds a pointer to this object,
    // which must therefore outlive it.
    std::function<QImage()> of(const std::string& key) {
        return [this, key] {
            ++count[key];
            QImage image(10, 10, QImage::Format_ARGB32);
            image.fill(Qt::red);
            return image;
        };
    }
};

TEST(ImageCache, StaysWithinItsBytesAndDropsTheLeastRecentlyUsed) {
    ImageCache cache(1000);
    Reads reads;
    cache.get("a", reads.of("a"));
    cache.get("b", reads.of("b"));
    // Two images take 800 bytes; a third would make 1200, over the budget.
    EXPECT_EQ(cache.bytes(), 800u);
    cache.get("a", reads.of("a"));  // a is now the more recent
    cache.get("c", reads.of("c"));  // so b leaves
    EXPECT_TRUE(cache.holds("a"));
    EXPECT_FALSE(cache.holds("b"));
    EXPECT_TRUE(cache.holds("c"));
    EXPECT_EQ(cache.bytes(), 800u);
    EXPECT_EQ(reads.count["a"], 1) << "a hit reads no file";
    cache.get("b", reads.of("b"));
    EXPECT_EQ(reads.count["b"], 2) << "what left is read again";
    // After the earlier steps a was older than c, so bringing b back pushes a out.
    EXPECT_FALSE(cache.holds("a"));
    // Fifty different cache keys offer 20000 bytes in all; only the read counter is shared.
    for (int i = 0; i < 50; ++i) cache.get("k" + std::to_string(i), reads.of("k"));
    EXPECT_LE(cache.bytes(), 1000u);
}

TEST(ImageCache, KeepsNeitherFailedReadsNorImagesLargerThanTheBudget) {
    ImageCache cache(1000);
    int reads = 0;
    // A null image stands for a failed read. It is not remembered, so the second request reads
    // again.
    auto failing = [&] {
        ++reads;
        return QImage();
    };
    EXPECT_TRUE(cache.get("gone", failing).isNull());
    EXPECT_TRUE(cache.get("gone", failing).isNull());
    EXPECT_EQ(reads, 2);
    cache.get("small", [] { return QImage(10, 10, QImage::Format_ARGB32); });
    // 40 × 40 × 4 is 6400 bytes, more than the whole budget, so evicting others could never make
    // room.
    QImage big = cache.get("big", [] { return QImage(40, 40, QImage::Format_ARGB32); });
    EXPECT_EQ(big.size(), QSize(40, 40)) << "the caller still gets it";
    EXPECT_FALSE(cache.holds("big"));
    EXPECT_TRUE(cache.holds("small")) << "nothing was dropped for an image that is not kept";
    EXPECT_EQ(cache.bytes(), 400u);
}

}  // namespace
}  // namespace clipboard::test
