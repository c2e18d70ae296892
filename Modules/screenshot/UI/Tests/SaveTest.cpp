// Saving a capture: the name pattern, PNG and JPEG, nothing half-written when a write fails,
// and copying the saved file's path.
#include "ShotTestKit.h"

#include "Module/FileNamePattern.h"
#include "Module/ImageFile.h"

#include <QClipboard>
#include <QDateTime>
#include <QImageReader>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/resource.h>

namespace screenshot::test {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    return files;
}

// Noise does not compress: its PNG and JPEG are far larger than a few kilobytes.
QImage noise(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) image.setPixel(x, y, random->generate() | 0xff000000u);
    return image;
}

std::string settingsWith(const fs::path& folder, const std::string& more) {
    return R"({"saveDir":")" + folder.string() + "\"" + (more.empty() ? "" : "," + more) + "}";
}

// While alive, no file of this process may grow beyond `bytes`: a write past it fails (EFBIG)
// as on a full disk, for root too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered{bytes, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    void (*previous_)(int);
};

TEST(FileNamePattern, FieldsAndUnsafeNames) {
    const QDateTime when(QDate(2025, 3, 2), QTime(9, 5, 3));
    struct Case {
        QString pattern;
        QString name;
    } cases[] = {
        {FileNamePattern::defaultPattern, "截图 20250302_090503"},
        {"截图 %Y-%m-%d %H.%M.%S", "截图 2025-03-02 09.05.03"},
        {"%%Y = %Y", "%Y = 2025"},
        {"shot %q 100%", "shot %q 100%"},  // not a field, and a trailing percent sign, stay
        {"%Y/%m/%d", "2025-03-02"},        // never a folder
        {"a\\b", "a-b"},
        {"tab\there\n", "tab here"},
        {".hidden %H", "hidden 09"},
        {"", "截图 20250302_090503"},
        {"   ", "截图 20250302_090503"},
        {"..", "截图 20250302_090503"},
        {"/", "-"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileNamePattern::expand(c.pattern, when), c.name) << c.pattern.toStdString();

    // Long names are cut to what a file system takes, never inside a character.
    QString cut = FileNamePattern::expand(QString(300, QChar(u'图')), when);
    EXPECT_LE(cut.toUtf8().size(), 200);
    EXPECT_EQ(cut, QString(66, QChar(u'图')));
    QString emoji = FileNamePattern::expand(QString::fromUtf8("😀").repeated(80), when);
    EXPECT_LE(emoji.toUtf8().size(), 200);
    EXPECT_FALSE(emoji.back().isHighSurrogate());
}

TEST(Save, PatternAndFormatNameTheFileAndJPEGIsWrittenAsJPEG) {
    ModelRig rig;
    auto folder = rig.dataDir / "shots";
    fs::create_directories(folder);
    rig.shell->settings = settingsWith(folder, R"("fileName":"图 %Y-%m-%d %H.%M.%S","format":"jpeg","jpegQuality":80)");
    rig.model->readCfg();
    QString stamp = QDateTime::fromMSecsSinceEpoch(rig.clock.nowMs()).toString("yyyy-MM-dd HH.mm.ss");
    EXPECT_EQ(rig.model->fileName(), "图 " + stamp + ".jpg");

    // Transparent parts become white, not black.
    QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    auto first = rig.model->autoSave(picture);
    auto second = rig.model->autoSave(picture);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->filename().string(), ("图 " + stamp + ".jpg").toStdString());
    EXPECT_EQ(second->filename().string(), ("图 " + stamp + " (2).jpg").toStdString());
    QImageReader reader(QString::fromStdString(first->string()));
    EXPECT_EQ(reader.format(), "jpeg");
    QImage back = reader.read();
    EXPECT_EQ(back.size(), QSize(40, 30));
    EXPECT_GT(qGray(back.pixel(20, 15)), 245);
    EXPECT_EQ(filesIn(folder).size(), 2u);

    // The quality setting reaches the encoder.
    QImage busy = noise(64);
    auto low = ImageFile::encode(busy, {ImageFile::Format::jpeg, 10});
    auto high = ImageFile::encode(busy, {ImageFile::Format::jpeg, 100});
    ASSERT_TRUE(low && high);
    EXPECT_LT(low->size() * 2, high->size());

    // PNG stays the default, and a name typed in the save panel decides the format it names.
    rig.shell->settings = settingsWith(folder, "");
    rig.model->readCfg();
    EXPECT_TRUE(rig.model->fileName().endsWith(".png"));
    rig.model->setSavePicker([&](const QString&, std::optional<fs::path>, QWidget*, auto chosen) {
        chosen(folder / "typed.jpeg");
    });
    rig.model->saveWithPanel(generatedImage(20, 10));
    EXPECT_EQ(QImageReader(QString::fromStdString((folder / "typed.jpeg").string())).format(), "jpeg");
}

TEST(Save, AFailedWriteLeavesNothingInTheFolder) {
    ModelRig rig;
    auto folder = rig.dataDir / "shots";
    fs::create_directories(folder);
    const QImage big = noise(200);  // well over the limit below in either format
    for (std::string format : {"png", "jpeg"}) {
        rig.shell->settings = settingsWith(folder, R"("format":")" + format + "\"");
        rig.model->readCfg();
        rig.model->setSavePicker([&](const QString& name, std::optional<fs::path>, QWidget*, auto chosen) {
            chosen(folder / name.toStdString());
        });
        ShotHUD::show("—");
        {
            FileSizeLimit limit(4096);
            EXPECT_FALSE(rig.model->autoSave(big)) << format;
            rig.model->saveWithPanel(big);
        }
        EXPECT_EQ(ShotHUD::text(), "保存失败") << format;
        EXPECT_TRUE(filesIn(folder).empty()) << format;
    }
    // With room again the same save goes through.
    EXPECT_TRUE(rig.model->autoSave(big));
    EXPECT_EQ(filesIn(folder).size(), 1u);
}

TEST(Save, CopyPathPutsTheSavedFilesPathOnTheClipboard) {
    ModelRig rig;
    auto folder = rig.dataDir / "shots";
    fs::create_directories(folder);
    rig.shell->settings = settingsWith(folder, "");
    rig.model->readCfg();
    QGuiApplication::clipboard()->setText("before");
    rig.model->copyPath(generatedImage(20, 10));
    auto files = filesIn(folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), files[0].string());
    EXPECT_EQ(ShotHUD::text(), "已保存并复制文件路径");

    // Without a folder the save panel asks; cancelling it leaves the clipboard alone.
    rig.shell->settings = "{}";
    rig.model->readCfg();
    std::optional<fs::path> answer;
    rig.model->setSavePicker([&](const QString&, std::optional<fs::path>, QWidget*, auto chosen) { chosen(answer); });
    QGuiApplication::clipboard()->setText("before");
    rig.model->copyPath(generatedImage(20, 10));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    answer = rig.dataDir / "chosen.png";
    rig.model->copyPath(generatedImage(20, 10));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), answer->string());
    EXPECT_TRUE(fs::exists(*answer));
}

}  // namespace
}  // namespace screenshot::test
