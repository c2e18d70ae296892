#pragma once
// What the bundle's tests share: the kit's scripted shell side, waits that fire only when the
// test says so, and a model over both.
#include "LanModel.h"

#include "ZentKit/Tests/FakeDelays.h"
#include "ZentKit/Tests/ScriptedBackend.h"
#include "ZentKit/Tests/TestApp.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace lanshare::test {

using zent::test::Answer;
using zent::test::reply;
using zent::test::replyWith;

using ScriptedShell = zent::test::ScriptedBackend;
using FakeDelay = zent::test::FakeDelays;

inline Answer failure() {
    return zent::test::failure("后端未运行", -32000);
}
inline Answer infoAnswer(const LanInfo& info) {
    return replyWith(info);
}

inline LanInfo runningInfo(std::string url = "http://192.168.1.20:8787", std::int64_t port = 8787) {
    LanInfo info;
    info.running = true;
    info.url = std::move(url);
    info.ip = "192.168.1.20";
    info.port = port;
    info.dir = "/home/u/Zent 共享";
    return info;
}

inline LanInfo failedStart(std::string error = "端口 8787 已被占用") {
    LanInfo info = LanInfo::stopped();
    info.error = std::move(error);
    return info;
}

// A model over a scripted shell whose lan.status answers `status` (none: null).
struct ModelRig {
    std::shared_ptr<ScriptedShell> shell = std::make_shared<ScriptedShell>();
    zent::ModuleContext context{"lanshare", "/tmp/lanshare-ui-tests", shell};
    FakeDelay delays;
    std::unique_ptr<LanModel> model;

    explicit ModelRig(std::optional<LanInfo> status = LanInfo::stopped(), std::string settings = "{}") {
        zent::test::app();
        if (status) shell->answers["lan.status"] = infoAnswer(*status);
        shell->settings = std::move(settings);
        model = std::make_unique<LanModel>(context, delays.delay());
        settle();
    }
    // Lets the queued answers arrive.
    static void settle() { zent::test::spin(10); }
};

// The named child of the view; a test that asks for one that is missing fails.
template <class T = QWidget>
inline T* part(QWidget& view, const char* name) {
    T* found = view.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

inline bool shown(QWidget& view, const char* name) {
    return part(view, name)->isVisibleTo(&view);
}

}  // namespace lanshare::test
