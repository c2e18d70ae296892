// What the shell reads from the clipboard and where it goes: nothing at all while no module
// takes it, never a secret, and spooled images that are private and short-lived.
#include "PasteboardBridge.h"

#include "WaitUntil.h"

#include "ZentTesting/TempFolder.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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
    void SetUp() override { startBridge(); }
    void startBridge() {
        bridge = std::make_unique<PasteboardBridge>(
            spoolDir(), [this] { return wanted; },
            [this](const JSONValue& params, std::function<void()> delivered) {
                reports.push_back(params);
                pending.push_back(std::move(delivered));
            });
        bridge->awaitWith([this] { return awaited; });
        bridge->onNotKept([this](const QString& title, const QString& body) { told.push_back(title + " " + body); });
    }
    std::vector<std::string> reportedTexts() const {
        std::vector<std::string> texts;
        for (const JSONValue& report : reports) {
            const JSONValue* text = report.get("text");
            texts.push_back(text && text->stringValue() ? *text->stringValue() : "");
        }
        return texts;
    }
    // Writes an entry and waits for its outcome with the event loop running, as the shell does.
    std::optional<RPCError> write(const JSONValue& params) {
        std::optional<std::optional<RPCError>> outcome;
        bridge->write(params, [&](std::optional<RPCError> error) { outcome = error; });
        EXPECT_TRUE(waitUntil([&] {
            QApplication::processEvents();
            return outcome.has_value();
        }, std::chrono::seconds(5))) << "the write never finished";
        return outcome.value_or(RPCError(0, "no outcome"));
    }
    fs::path spoolDir() const { return root / "data" / "spool"; }
    void copy(QMimeData* data) {
        QApplication::clipboard()->setMimeData(data);
        QApplication::processEvents();
    }

    testing::TempFolder root;
    bool wanted = true;
    bool awaited = false;
    std::unique_ptr<PasteboardBridge> bridge;
    std::vector<JSONValue> reports;
    std::vector<std::function<void()>> pending;
    std::vector<QString> told;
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

// A capture of our own puts only the encoded picture on the clipboard; Qt's image conversion is
// not offered for copies of the own process, yet the history must see it.
TEST_F(PasteboardBridgeTest, AnOwnCopyHoldingOnlyAPngIsReportedAsAnImage) {
    QImage image(5, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    auto* data = new QMimeData;
    data->setData("image/png", png);
    copy(data);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(*reports[0].get("kind"), JSONValue("image"));
    const JSONValue* path = reports[0].get("imagePath");
    ASSERT_TRUE(path && path->stringValue());
    EXPECT_EQ(testing::TempFolder::readFile(*path->stringValue()), png.toStdString());

    // Bytes that only claim to be a picture are not taken for one.
    auto* fake = new QMimeData;
    fake->setData("image/png", "not a picture");
    reports.clear();
    copy(fake);
    EXPECT_TRUE(reports.empty());
}

// A text too large for one message goes through a spool file; one beyond the limit is not kept,
// and the user hears so once, not at every such copy.
TEST_F(PasteboardBridgeTest, LargeTextsAreSpooledAndTooLargeOnesAreToldOnce) {
    std::string large(PasteboardBridge::inlineTextBytes + 1, 'a');
    large.replace(0, 6, "第一");
    copy(textCopy(QString::fromStdString(large)));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(*reports[0].get("kind"), JSONValue("text"));
    EXPECT_EQ(reports[0].get("text"), nullptr);
    const JSONValue* path = reports[0].get("textPath");
    ASSERT_TRUE(path && path->stringValue());
    fs::path spooled = *path->stringValue();
    EXPECT_EQ(spooled.parent_path(), spoolDir());
    EXPECT_EQ(modeOf(spooled), 0600u);
    EXPECT_EQ(testing::TempFolder::readFile(spooled), large);
    pending[0]();
    EXPECT_FALSE(fs::exists(spooled));

    std::string exact(PasteboardBridge::inlineTextBytes, 'b');
    reports.clear();
    copy(textCopy(QString::fromStdString(exact)));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].get("text")->stringValue()->size(), exact.size());

    reports.clear();
    QString tooLarge(static_cast<qsizetype>(PasteboardBridge::maxTextBytes + 1), QLatin1Char('c'));
    copy(textCopy(tooLarge));
    copy(textCopy(tooLarge + "d"));
    EXPECT_TRUE(reports.empty());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].startsWith(QString::fromUtf8(PasteboardBridge::tooLargeTitle))) << told[0].toStdString();
    EXPECT_TRUE(filesIn(spoolDir()).empty());
}

// A backend names the file to put on the clipboard: only a regular file is read, off the GUI
// thread, so a FIFO or an endless device cannot freeze the shell.
TEST_F(PasteboardBridgeTest, WritesReadOnlyRegularFilesAndNeverBlock) {
    ASSERT_EQ(::mkfifo((root.path() / "fifo.png").c_str(), 0600), 0);
    QImage image(6, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(QString::fromStdString((root.path() / "ok.png").string()), "PNG"));
    root.put("garbage.png", "not a picture");
    const struct {
        const char* name;
        JSONValue params;
        const char* error;
    } refused[] = {
        {"FIFO", JSONValue::object({{"kind", "image"}, {"path", (root.path() / "fifo.png").string()}}), "图片不是普通文件"},
        {"device", JSONValue::object({{"kind", "image"}, {"path", "/dev/zero"}}), "图片不是普通文件"},
        {"missing", JSONValue::object({{"kind", "image"}, {"path", (root.path() / "none.png").string()}}), "图片无法读取"},
        {"undecodable", JSONValue::object({{"kind", "image"}, {"path", (root.path() / "garbage.png").string()}}), "图片无法读取"},
        {"text FIFO", JSONValue::object({{"kind", "text"}, {"path", (root.path() / "fifo.png").string()}}), "文字不是普通文件"},
    };
    for (const auto& c : refused) {
        std::optional<RPCError> error = write(c.params);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->message, c.error) << c.name;
    }

    EXPECT_EQ(write(JSONValue::object({{"kind", "image"}, {"path", (root.path() / "ok.png").string()}})), std::nullopt);
    EXPECT_EQ(qvariant_cast<QImage>(QApplication::clipboard()->mimeData()->imageData()).size(), QSize(6, 3));

    // A kept text too large for one message comes as a file.
    std::string large(PasteboardBridge::inlineTextBytes * 2, 'x');
    root.put("large.txt", large);
    EXPECT_EQ(write(JSONValue::object({{"kind", "text"}, {"text", JSONValue()}, {"path", (root.path() / "large.txt").string()}})),
              std::nullopt);
    EXPECT_EQ(QApplication::clipboard()->text().size(), static_cast<qsizetype>(large.size()));
    EXPECT_TRUE(reports.empty()) << "the shell's own writes are not reported back";
}

TEST_F(PasteboardBridgeTest, NothingIsReadOrWrittenWhileNoModuleTakesChanges) {
    wanted = false;  // the clipboard module paused, or its backend down
    copy(imageCopy());
    copy(textCopy("a private note"));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(filesIn(spoolDir()).empty());
    wanted = true;
    bridge->takerUp();  // a backend restarted while paused: what was copied then stays unread
    EXPECT_TRUE(reports.empty());
    copy(textCopy("after the pause"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(*reports[0].get("text"), JSONValue("after the pause"));
}

// What the clipboard holds when the shell starts, and the latest copy made while the backend is
// still on its way up, reach the backend once it is up: once each, stale copies not at all.
TEST_F(PasteboardBridgeTest, ChangesBeforeTheBackendIsUpReachItOnceItIsUp) {
    wanted = false;
    awaited = true;
    bridge.reset();
    QApplication::clipboard()->setMimeData(textCopy("held at start"));
    startBridge();
    QApplication::processEvents();
    EXPECT_TRUE(reports.empty());
    wanted = true;
    bridge->takerUp();
    bridge->takerUp();  // a second watcher coming up gets nothing already delivered
    EXPECT_EQ(reportedTexts(), std::vector<std::string>{"held at start"});

    // The backend restarts; two copies meanwhile, of which the latest is what the clipboard holds.
    wanted = false;
    copy(textCopy("stale copy"));
    copy(textCopy("latest copy"));
    wanted = true;
    bridge->takerUp();
    EXPECT_EQ(reportedTexts(), (std::vector<std::string>{"held at start", "latest copy"}));

    // A secret copied meanwhile stays unread when the backend comes up.
    wanted = false;
    copy(textCopy("hunter2", "x-kde-passwordManagerHint", "secret"));
    wanted = true;
    bridge->takerUp();
    EXPECT_EQ(reports.size(), 2u);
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
