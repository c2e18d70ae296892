#pragma once
// What the bundle's tests share: a scripted shell side, timers moved by hand, a capture service
// that hands over generated pictures, and a model wired to all three.
#include "Module/ShotHUD.h"
#include "Module/ShotModel.h"

#include "ZentKit/Capture/ZentCaptureService.h"
#include "ZentKit/Tests/FakeTimers.h"
#include "ZentKit/Tests/ScriptedBackend.h"
#include "ZentKit/Tests/TestApp.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include <unistd.h>

namespace screenshot::test {

using zent::test::Answer;
using zent::test::failure;
using zent::test::reply;
using zent::test::replyWith;

// The kit's scripted shell, plus whether the file a call names existed when it was made (the
// temporary PNGs).
class ScriptedBackend : public zent::test::ScriptedBackend {
public:
    std::vector<bool> fileExisted;

    void call(const std::string& module, const std::string& method, std::optional<std::string> params,
              DataReply reply) override {
        if (params) {
            auto json = zent::JSONValue::parse(*params);
            if (const zent::JSONValue* path = json.get("path"); path && path->stringValue())
                fileExisted.push_back(std::filesystem::exists(*path->stringValue()));
        }
        zent::test::ScriptedBackend::call(module, method, std::move(params), std::move(reply));
    }
};

// Saves a picture for a person to look at when ZENT_SHOT_SNAPSHOTS names a folder.
inline void keep(const QImage& image, const char* name) {
    if (const char* dir = std::getenv("ZENT_SHOT_SNAPSHOTS")) image.save(QString(dir) + "/" + name, "PNG");
}

// A picture with a colour gradient and a few marks, so that crops can be told apart.
inline QImage generatedImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixelColor(x, y, QColor(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), 128));
    QPainter painter(&image);
    painter.fillRect(QRect(width / 10, height / 10, width / 5, height / 8), QColor(240, 240, 240));
    painter.setPen(Qt::black);
    painter.drawText(QRect(width / 10, height / 10, width / 5, height / 8), Qt::AlignCenter, "Zent 截图");
    return image;
}

// The shell's capture capability with generated pictures: one display per screen Qt knows, at
// the given scale, with a scripted window list.
class FakeCaptureService : public zent::ZentCaptureService {
public:
    bool permission = true;
    int permissionRequests = 0;
    std::optional<std::string> failWith;
    bool noDisplays = false;
    double scale = 2;
    std::vector<zent::ZentWindowRect> windows;
    std::vector<std::shared_ptr<zent::ZentDisplayShot>> shots;  // when set, used as they are
    int captures = 0;
    bool hold = false;
    std::function<void()> release;

    bool hasPermission() const override { return permission; }
    void requestPermission() override { ++permissionRequests; }
    void captureDisplays(std::function<void(zent::Outcome<Shots>)> reply) override {
        ++captures;
        auto deliver = [this, reply] {
            if (failWith) return reply(zent::Outcome<Shots>::failure(std::make_exception_ptr(std::runtime_error(*failWith))));
            if (noDisplays) return reply(zent::Outcome<Shots>::success({}));
            reply(zent::Outcome<Shots>::success(shots.empty() ? screens() : shots));
        };
        if (hold)
            release = deliver;
        else
            deliver();
    }
    std::vector<zent::ZentWindowRect> windowRects() const override { return windows; }

    Shots screens() const;
};

}  // namespace screenshot::test

#include "Module/ScreenSpace.h"

namespace screenshot::test {

inline FakeCaptureService::Shots FakeCaptureService::screens() const {
    Shots out;
    std::uint32_t id = 1;
    for (QScreen* screen : ScreenSpace::screens()) {
        QRectF frame = ScreenSpace::frame(screen);
        QImage image = generatedImage(static_cast<int>(frame.width() * scale), static_cast<int>(frame.height() * scale));
        out.push_back(std::make_shared<zent::ZentDisplayShot>(id++, frame, scale, image));
    }
    return out;
}

// A model over a scripted shell, in a data folder of its own.
struct ModelRig {
    std::filesystem::path dataDir;
    std::shared_ptr<ScriptedBackend> shell = std::make_shared<ScriptedBackend>();
    std::shared_ptr<FakeCaptureService> capture = std::make_shared<FakeCaptureService>();
    std::unique_ptr<zent::ModuleContext> context;
    zent::ManualClock clock{1740877503000};  // 2025-03-02 01:05:03 UTC
    zent::test::FakeTimers timers;
    std::unique_ptr<ShotModel> model;

    explicit ModelRig(std::string settings = "{}", bool withCapture = true) {
        zent::test::app();
        static int serial = 0;
        dataDir = std::filesystem::temp_directory_path() /
                  ("shotui-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::remove_all(dataDir);
        shell->settings = std::move(settings);
        if (withCapture) shell->capabilities["capture"] = capture;
        context = std::make_unique<zent::ModuleContext>("screenshot", dataDir, shell);
        ShotHUD::setTimers(timers.factory());
        model = std::make_unique<ShotModel>(*context, clock, timers.factory());
    }
    ~ModelRig() {
        model.reset();
        zent::test::spin(5);
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }
    std::vector<std::filesystem::path> tmpFiles() const {
        std::vector<std::filesystem::path> files;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(model->tmpDir(), ignored)) files.push_back(entry.path());
        return files;
    }
};

}  // namespace screenshot::test
