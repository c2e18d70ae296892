// What the shell reads from the clipboard and where it goes: nothing at all while no module
// takes it, never a secret, and spooled images that are private and short-lived.
#include "PasteboardBridge.h"

#include "ZentTesting/TempFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace zent::shell {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& item : fs::directory_iterator(folder)) files.push_back(item.path());
    return files;
}

QMimeData* imageCopy() {
    auto* data = new QMimeData;
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    data->setImageData(image);
    return data;
}

QMimeData* textCopy(const QString& text, const QString& format = {}, const QByteArray& value = {}) {
    auto* data = new QMimeData;
    data->setText(text);
    if (!format.isEmpty()) data->setData(format, value);
    return data;
}

class PasteboardBridgeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "PasteboardBridgeTests";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
    }
    void SetUp() override {
        bridge = std::make_unique<PasteboardBridge>(
            spoolDir(), [this] { return wanted; },
            [this](const JSONValue& params, std::function<void()> delivered) {
                reports.push_back(params);
                pending.push_back(std::move(delivered));
            });
    }
    fs::path spoolDir() const { return root / "data" / "spool"; }
    void copy(QMimeData* data) {
        QApplication::clipboard()->setMimeData(data);
        QApplication::processEvents();
    }

    testing::TempFolder root;
    bool wanted = true;
    std::unique_ptr<PasteboardBridge> bridge;
    std::vector<JSONValue> reports;
    std::vector<std::function<void()>> pending;
};

TEST_F(PasteboardBridgeTest, AnImageIsSpooledPrivatelyAndRemovedOnceDelivered) {
    EXPECT_EQ(modeOf(spoolDir()), 0700u);
    copy(imageCopy());
    ASSERT_EQ(reports.size(), 1u);
    const JSONValue* path = reports[0].get("imagePath");
    ASSERT_TRUE(path && path->stringValue());
    fs::path spooled = *path->stringValue();
    EXPECT_EQ(spooled.parent_path(), spoolDir());
    EXPECT_EQ(modeOf(spooled), 0600u);
    EXPECT_FALSE(QImage(QString::fromStdString(spooled.string())).isNull());
    pending[0]();
    EXPECT_FALSE(fs::exists(spooled));
}

TEST_F(PasteboardBridgeTest, NothingIsReadOrWrittenWhileNoModuleTakesChanges) {
    wanted = false;  // the clipboard module paused, or its backend down
    copy(imageCopy());
    copy(textCopy("a private note"));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(filesIn(spoolDir()).empty());
    wanted = true;
    copy(textCopy("after the pause"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(*reports[0].get("text"), JSONValue("after the pause"));
}

TEST_F(PasteboardBridgeTest, ACopyWhoseOwnerNamesNoProgramCarriesNoSource) {
    // Here no X server says who owns the clipboard.
    copy(textCopy("from somewhere"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(*reports[0].get("text"), JSONValue("from somewhere"));
    EXPECT_EQ(reports[0].get("source"), nullptr);
}

TEST_F(PasteboardBridgeTest, CopiesMarkedSecretAreNeverReported) {
    struct Case {
        const char* format;
        QByteArray value;
        bool secret;
    };
    const Case cases[] = {
        {"x-kde-passwordManagerHint", "secret", true},
        {"x-kde-passwordManagerHint", "secret\n", true},
        {"application/x-nspasteboard-concealed-type", "", true},
        {"application/x-nspasteboard-concealed-type", "anything", true},
        {"x-kde-passwordManagerHint", "public", false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::string(item.format) + "=" + item.value.toStdString());
        reports.clear();
        copy(textCopy("hunter2-" + QString::fromLatin1(item.value.toHex()), item.format, item.value));
        EXPECT_EQ(reports.size(), item.secret ? 0u : 1u);
    }
    // A secret image leaves no file either.
    QMimeData* image = imageCopy();
    image->setData("x-kde-passwordManagerHint", "secret");
    reports.clear();
    copy(image);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(filesIn(spoolDir()).empty());
}

TEST_F(PasteboardBridgeTest, LeftoversOfAnEarlierRunAreRemovedAtStart) {
    bridge.reset();
    root.put("data/spool/pb-1-1.png", "old image");
    root.put("data/spool/pb-2-7.png", "old image");
    fs::permissions(spoolDir(), fs::perms(0755));
    PasteboardBridge again(spoolDir(), [] { return true; }, [](const JSONValue&, std::function<void()>) {});
    EXPECT_TRUE(filesIn(spoolDir()).empty());
    EXPECT_EQ(modeOf(spoolDir()), 0700u);
}

}  // namespace
}  // namespace zent::shell
