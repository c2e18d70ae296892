#pragma once
// The bundle's one model: the settings, the AI status, the OCR pad state, and the operations
// through which every view reaches the backend, the disk and the clipboard. Main thread only.
#include "ZentKit/ZentTimer.h"
#include "Module/ImageFile.h"
#include "Module/ShotCfg.h"
#include "OcrPad/OcrState.h"

#include "screenshot/Shared/ShotTypes.h"

#include "ZentKit/ModuleContext.h"
#include "ZentBase/Clock.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

class QWidget;

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace screenshot {

class CaptureController;
class PinManager;

class ShotModel : public QObject {
    Q_OBJECT

public:
    using Path = std::filesystem::path;
    using CodesReply = std::function<void(std::vector<BarCode>)>;
    using TextReply = std::function<void(std::string text, std::vector<OCRBox> boxes)>;
    using TranslateReply = std::function<void(TranslateResult)>;
    // Asks the user for a file to save under: the suggested name, the start folder, the window
    // that asks (none: no window of ours), the answer.
    using SavePicker = std::function<void(const QString& name, std::optional<Path> startDir, QWidget* over,
                                          std::function<void(std::optional<Path>)> chosen)>;

    explicit ShotModel(zent::ModuleContext& ctx, const zent::Clock& clock = zent::SystemClock::shared(),
                       zent::ZentTimerFactory timers = zent::qtTimers());
    ~ShotModel() override;

    const ShotCfg& cfg() const { return cfg_; }
    const std::optional<AIStatus>& aiStatus() const { return aiStatus_; }
    OcrState& ocr() { return ocr_; }
    zent::ModuleContext& ctx() const { return ctx_; }
    const Path& tmpDir() const { return tmpDir_; }
    const zent::ZentTimerFactory& timers() const { return timers_; }
    const zent::Clock& clock() const { return clock_; }
    std::set<std::string> hiddenTools() const { return cfg_.hiddenTools(); }
    // Created on first use and kept for the model's life.
    CaptureController& capture();
    PinManager& pins();
    bool hasPins() const { return pins_ != nullptr; }

    // Reads the settings again; announces the result even when nothing changed.
    void readCfg();

    // Recognition and translation: never fail; a failure ends in an empty or negative answer.
    void detectCodes(const QImage& image, CodesReply done);
    void recognizeText(const QImage& image, TextReply done);
    // The characters of the picture with their boxes, for live text; none on any failure.
    void readLiveText(const QImage& image, std::function<void(std::vector<OCRBox>)> done);
    void translate(const std::string& text, TranslateReply done);
    void ocrToPad(const QImage& image);
    void refreshAIStatus(std::function<void()> done = {});

    // Saving.
    static std::optional<QByteArray> png(const QImage& image);
    // The name pattern of the settings filled with the clock's local time, with the extension
    // of the chosen format: by default "截图 yyyyMMdd_HHmmss.png".
    QString fileName() const;
    ImageFile::Encoding encoding() const;
    std::optional<Path> autoSaveDir() const;
    std::optional<Path> autoSave(const QImage& image);
    // `over`: the window the save was asked from (a pin); the panel opens above it. `saved`
    // hears the file once it is written.
    void saveWithPanel(const QImage& image, QWidget* over = nullptr, std::function<void(const Path&)> saved = {});
    // Saves into the automatic folder (or, without one, where the save panel says) and puts
    // the file's path on the clipboard.
    void copyPath(const QImage& image, QWidget* over = nullptr);
    void setSavePicker(SavePicker picker) { savePicker_ = std::move(picker); }

signals:
    void cfgChanged();
    void aiStatusChanged();

private:
    // The capture's PNG in tmpDir for one request; none when it cannot be written.
    std::optional<Path> writeTemp(const QImage& image);
    void recognizeOnDevice(const Path& file, TextReply done);
    // vision.recognize on a temporary file, which goes once the answer is in.
    void recognizeFile(const Path& file, const std::string& mode, std::function<void(std::optional<RecognizeResult>)> done);

    zent::ModuleContext& ctx_;
    const zent::Clock& clock_;
    zent::ZentTimerFactory timers_;
    ShotCfg cfg_;
    std::optional<AIStatus> aiStatus_;
    OcrState ocr_;
    Path tmpDir_;
    std::unique_ptr<CaptureController> capture_;
    std::unique_ptr<PinManager> pins_;
    SavePicker savePicker_;
};

}  // namespace screenshot
