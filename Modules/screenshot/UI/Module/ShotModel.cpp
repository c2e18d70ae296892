/*
 * Turns pictures into recognised text, codes, translations and saved files, and keeps the settings
 * those operations read. Recognition writes the picture to a temporary PNG, passes its path to a
 * backend call and deletes the file when the answer arrives; cloud recognition falls back to the
 * device with that same file. Saving encodes the picture in the configured format and writes it
 * either to the automatic folder or where the save picker says. Results come back through
 * callbacks, and those that touch the model again after a long wait mostly check a QPointer first.
 * The settings are read at construction and again on each settingsChanged event.
 */
#include "Module/ShotModel.h"

#include "Capture/CaptureController.h"
#include "Module/FileNamePattern.h"
#include "Module/Pasteboard.h"
#include "Module/ShotHUD.h"
#include "Pin/PinManager.h"
#include "Translator/SystemTranslator.h"

#include "ZentBase/AtomicWrite.h"

#include <QDateTime>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>
#include <QUuid>
#include <QWindow>

#include <iostream>
#include <system_error>


namespace screenshot {
namespace {

// The default picker. It returns at once and reports later through `chosen`, which hears nothing
// but an empty answer when the user cancels.
ShotModel::SavePicker dialogPicker() {
    return [](const QString& name, std::optional<ShotModel::Path> startDir, QWidget* over,
              std::function<void(std::optional<ShotModel::Path>)> chosen) {
        // Without a parent: closing the pin that asked must not take the panel with it.
        auto* dialog = new QFileDialog(nullptr, "保存截图");
        // Pins and the OCR pad float above ordinary windows; a panel among ordinary windows
        // would open underneath them.
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
        if (over != nullptr && over->window()->windowHandle() != nullptr) {
            // windowHandle() is null until a native window exists, and winId() forces its
            // creation, so the call has to come before the next line.
            dialog->winId();  // the native window, to tell the window manager whose panel it is
            dialog->windowHandle()->setTransientParent(over->window()->windowHandle());
        }
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // The suggested name already carries the configured extension, so the filter and the
        // default suffix follow from it. A name typed without an extension gets that suffix.
        bool jpeg = name.endsWith(".jpg");
        dialog->setNameFilter(jpeg ? "JPEG (*.jpg *.jpeg)" : "PNG (*.png)");
        dialog->setDefaultSuffix(jpeg ? "jpg" : "png");
        dialog->setLabelText(QFileDialog::Accept, "保存");
        if (startDir) dialog->setDirectory(QString::fromStdString(startDir->string()));
        dialog->selectFile(name);
        // Nobody else owns the parentless dialog, so it deletes itself once closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen](int result) {
            QStringList files = dialog->selectedFiles();
            if (result == QDialog::Accepted && !files.isEmpty())
                chosen(ShotModel::Path(files.first().toStdString()));
            else
                chosen(std::nullopt);
        });
        dialog->open();
        dialog->raise();
        dialog->activateWindow();
    };
}

void removeQuietly(const std::filesystem::path& file) {
    std::error_code ignored;  // a leftover is removed at the next start
    std::filesystem::remove(file, ignored);
}

}  // namespace

// Starts with an empty temporary folder: whatever an earlier run left is removed, then the folder
// is created again and its permissions narrowed. The order matters, because the permissions must
// apply to the new folder. None of the three steps throws on a file system error.
ShotModel::ShotModel(zent::ModuleContext& ctx, const zent::Clock& clock, zent::ZentTimerFactory timers)
    : ctx_(ctx), clock_(clock), timers_(std::move(timers)), savePicker_(dialogPicker()) {
    tmpDir_ = ctx_.dataDirectory() / "tmp";
    std::error_code ignored;  // an unwritable data folder only makes later requests fail
    std::filesystem::remove_all(tmpDir_, ignored);
    std::filesystem::create_directories(tmpDir_, ignored);
    // Screenshots wait here for recognition: they are the user's alone.
    std::filesystem::permissions(tmpDir_, std::filesystem::perms::owner_all, ignored);
    readCfg();
    // The handlers registered below hold a guarded pointer, so an event that arrives after the
    // model is gone does nothing.
    QPointer<ShotModel> self(this);
    ctx_.on("settingsChanged", [self](const std::string&) {
        if (self) self->readCfg();
    });
    ctx_.on("wake", [self](const std::string&) {
        // Tests pins_ directly instead of calling pins(), which would create a manager just
        // because the machine woke up.
        if (self && self->pins_) self->pins_->revalidate();
    });
}

// Defined here because the header only forward-declares CaptureController and PinManager, and
// unique_ptr needs the complete types to delete them.
ShotModel::~ShotModel() = default;

CaptureController& ShotModel::capture() {
    if (!capture_) capture_ = std::make_unique<CaptureController>(this);
    return *capture_;
}

PinManager& ShotModel::pins() {
    if (!pins_) pins_ = std::make_unique<PinManager>(this);
    return *pins_;
}

void ShotModel::readCfg() {
    // A failed read gives a record with no key set, so the defaults apply instead of the previous
    // settings staying in force.
    cfg_ = ctx_.settings<ShotCfg>().value_or(ShotCfg{});
    emit cfgChanged();
}

// The caller takes over the file: it must reach recognizeFile() or removeQuietly(), or it stays
// until the next start.
std::optional<ShotModel::Path> ShotModel::writeTemp(const QImage& image) {
    auto data = png(image);
    if (!data) return std::nullopt;
    // A fresh UUID per request keeps overlapping recognitions from overwriting or deleting each
    // other's picture.
    Path file = tmpDir_ / ("shot_" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString() + ".png");
    try {
        // The length is passed explicitly because PNG data contains zero bytes, at which a plain C
        // string would end.
        zent::atomicWrite(std::string_view(data->constData(), static_cast<std::size_t>(data->size())), file);
    } catch (const std::exception& e) {
        std::cerr << "[screenshot] 临时图片写入失败: " << e.what() << "\n";
        return std::nullopt;
    }
    return file;
}

// Shared end of the recognition requests. A failed call and an answer without a result both reach
// `done` as nullopt, so callers have one failure case to handle.
void ShotModel::recognizeFile(const Path& file, const std::string& mode,
                              std::function<void(std::optional<RecognizeResult>)> done) {
    RecognizeParams params{file.string(), mode};
    ctx_.call<std::optional<RecognizeResult>>(
        "vision.recognize", params,
        [file, done](zent::Outcome<std::optional<RecognizeResult>> answer) {
            // Removed before `done` runs and whatever the outcome, so a callback must not expect
            // to read the file.
            removeQuietly(file);
            if (answer && answer.value()) return done(std::move(*answer.value()));
            done(std::nullopt);
        },
        this);
}

// An empty list stands for a picture without codes as well as for a failed write or call; the
// caller cannot tell them apart.
void ShotModel::detectCodes(const QImage& image, CodesReply done) {
    auto file = writeTemp(image);
    if (!file) return done({});
    recognizeFile(*file, "qr", [done](std::optional<RecognizeResult> result) {
        done(result ? std::move(result->codes) : std::vector<BarCode>{});
    });
}

// Uses mode "all" and keeps just the boxes. It goes straight to vision.recognize, so the cloud OCR
// setting has no effect here.
void ShotModel::readLiveText(const QImage& image, std::function<void(std::vector<OCRBox>)> done) {
    auto file = writeTemp(image);
    if (!file) return done({});
    recognizeFile(*file, "all", [done](std::optional<RecognizeResult> result) {
        done(result ? std::move(result->boxes) : std::vector<OCRBox>{});
    });
}

void ShotModel::recognizeOnDevice(const Path& file, TextReply done) {
    recognizeFile(file, "ocr", [done](std::optional<RecognizeResult> result) {
        if (result) return done(result->text, result->boxes);
        done({}, {});
    });
}

// Chooses between cloud and device recognition. Both take the same temporary file, so it is
// written once, before the choice, and each path has to see to its removal.
void ShotModel::recognizeText(const QImage& image, TextReply done) {
    auto file = writeTemp(image);
    if (!file) return done({}, {});
    if (!cfg_.cloudOCR()) return recognizeOnDevice(*file, std::move(done));
    // An unset credential is treated like an empty one: the user is told and recognition continues
    // on the device.
    std::string key = cfg_.youdaoKey.value_or(""), secret = cfg_.youdaoSecret.value_or("");
    if (key.empty() || secret.empty()) {
        ShotHUD::show("请先在设置填写有道凭据,已转离线");
        return recognizeOnDevice(*file, std::move(done));
    }
    CustomOCRParams params{file->string(), key, secret};
    QPointer<ShotModel> self(this);
    ctx_.call<std::optional<CustomOCRResponse>>(
        "ocr.custom", params,
        [self, file = *file, done](zent::Outcome<std::optional<CustomOCRResponse>> answer) {
            // Success needs a text to be present, though it may be empty; missing boxes are
            // replaced by an empty list. An answer without text takes the fallback below.
            if (answer && answer.value() && answer.value()->text) {
                removeQuietly(file);
                const auto& response = *answer.value();
                return done(*response.text, response.boxes.value_or(std::vector<OCRBox>{}));
            }
            ShotHUD::show("有道 OCR 失败,已转离线");
            // Without the model there is nobody to run the fallback, so the file is removed and
            // `done` is not called. Otherwise the file must survive, as recognizeOnDevice() still
            // reads it and deletes it afterwards.
            if (!self) return removeQuietly(file);
            self->recognizeOnDevice(file, done);
        },
        this);
}

void ShotModel::translate(const std::string& text, TranslateReply done) {
    // The direction comes from the text itself: mostly Chinese goes to English, anything else to
    // simplified Chinese.
    std::string target = TranslateLang::isMostlyChinese(text) ? "en" : "zh-Hans";
    if (!cfg_.aiTranslation()) return SystemTranslator::translate(text, target, std::move(done));
    TextParams params{text, target};
    ctx_.call<std::optional<TranslateResult>>(
        "translate.text", params,
        [target, done](zent::Outcome<std::optional<TranslateResult>> answer) {
            if (answer && answer.value()) return done(*answer.value());
            // A failure is still an answer, carrying the target and a message, so whoever waits
            // for the translation is not left hanging.
            done(TranslateResult{"", target, false, std::string("AI 翻译暂不可用")});
        },
        this);
}

void ShotModel::ocrToPad(const QImage& image) {
    // The number identifies this run. If a second picture is sent to the pad before the first is
    // recognised, the first answer no longer matches the current generation and is dropped instead
    // of overwriting the newer one.
    const std::int64_t generation = ocr_.begin();
    ctx_.showWindow("ocrpad");
    QPointer<ShotModel> self(this);
    recognizeText(image, [self, generation](std::string text, std::vector<OCRBox> boxes) {
        if (self && self->ocr_.generation() == generation) self->ocr_.finish(text, boxes);
    });
}

void ShotModel::refreshAIStatus(std::function<void()> done) {
    ctx_.call<AIStatus>(
        "translate.aiStatus",
        [this, done](zent::Outcome<AIStatus> answer) {
            // Stays empty when the call fails, so a status known earlier is cleared rather than
            // kept. The signal goes out on a real change, while `done` runs either way and after
            // the signal.
            std::optional<AIStatus> status;
            if (answer) status = answer.value();
            if (status != aiStatus_) {
                aiStatus_ = status;
                emit aiStatusChanged();
            }
            if (done) done();
        },
        this);
}

std::optional<QByteArray> ShotModel::png(const QImage& image) {
    return ImageFile::encode(image, {ImageFile::Format::png});
}

QString ShotModel::fileName() const {
    QDateTime now = QDateTime::fromMSecsSinceEpoch(clock_.nowMs());
    // The extension is added after the pattern is expanded, which lets autoSave() take it off
    // again by length.
    QString base = FileNamePattern::expand(
        QString::fromStdString(cfg_.fileName.value_or(FileNamePattern::defaultPattern.toStdString())), now);
    return base + ImageFile::extension(encoding().format);
}

ImageFile::Encoding ShotModel::encoding() const {
    return {cfg_.savesJPEG() ? ImageFile::Format::jpeg : ImageFile::Format::png, cfg_.jpegQualityPercent()};
}

// Resolves the saveDir setting. Unset, empty and "none" mean no automatic saving; three keywords
// map to the system's standard folders; other values are taken as a path and count only if that
// directory exists now.
std::optional<ShotModel::Path> ShotModel::autoSaveDir() const {
    std::string dir = cfg_.saveDir.value_or("none");
    if (dir.empty() || dir == "none") return std::nullopt;
    auto standard = [](QStandardPaths::StandardLocation where) -> std::optional<Path> {
        QString path = QStandardPaths::writableLocation(where);
        if (path.isEmpty()) return std::nullopt;
        return Path(path.toStdString());
    };
    if (dir == "desktop") return standard(QStandardPaths::DesktopLocation);
    if (dir == "downloads") return standard(QStandardPaths::DownloadLocation);
    if (dir == "pictures") return standard(QStandardPaths::PicturesLocation);
    std::error_code ignored;
    // The error_code overload reports an unreadable path as false instead of throwing.
    if (std::filesystem::is_directory(dir, ignored)) return Path(dir);
    return std::nullopt;
}

// Returns nullopt for a missing folder, a failed encoding and a failed write alike; copyPath()
// therefore checks the folder itself first.
std::optional<ShotModel::Path> ShotModel::autoSave(const QImage& image) {
    auto dir = autoSaveDir();
    if (!dir) return std::nullopt;
    ImageFile::Encoding how = encoding();
    auto data = ImageFile::encode(image, how);
    if (!data) return std::nullopt;
    // A picture saved in the same second keeps its name; this one takes the next free one.
    const QString ext = ImageFile::extension(how.format);
    try {
        // writeNew() takes stem and extension separately, so the extension that fileName()
        // appended is cut off by its length.
        return ImageFile::writeNew(*dir, fileName().chopped(ext.size()), ext, *data);
    } catch (const std::exception& e) {
        std::cerr << "[screenshot] 自动保存失败: " << e.what() << "\n";
        return std::nullopt;
    }
}

void ShotModel::saveWithPanel(const QImage& image, QWidget* over, std::function<void(const Path&)> saved) {
    // The picture and the encoding are captured by value when the panel opens. A settings change
    // made while it is open does not alter this save.
    savePicker_(fileName(), autoSaveDir(), over, [image, how = encoding(), saved](std::optional<Path> chosen) {
        if (!chosen) return;
        // The name typed decides the format when it names one.
        auto data = ImageFile::encode(image, {ImageFile::formatOf(*chosen, how.format), how.quality});
        if (!data) return;
        try {
            zent::atomicWrite(std::string_view(data->constData(), static_cast<std::size_t>(data->size())), *chosen);
        } catch (const std::exception&) {
            ShotHUD::show("保存失败");
            return;
        }
        // A caller that passes `saved` takes over the feedback to the user; the plain message
        // appears only without one.
        if (saved) return saved(*chosen);
        ShotHUD::show("已保存");
    });
}

void ShotModel::copyPath(const QImage& image, QWidget* over) {
    auto copied = [](const Path& file) {
        Pasteboard::copyText(QString::fromStdString(file.string()));
        ShotHUD::show("已保存并复制文件路径");
    };
    // Having no folder is a normal case that leads to the panel. Past this line, an empty result
    // from autoSave() means a real failure and is reported as one.
    if (!autoSaveDir()) return saveWithPanel(image, over, copied);
    if (auto file = autoSave(image)) return copied(*file);
    ShotHUD::show("保存失败");
}

}  // namespace screenshot
