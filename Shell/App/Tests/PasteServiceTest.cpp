// Pastes in a real headless sway session: the shell's virtual keyboard, with the user's keymap,
// pastes the clipboard into foot (a terminal: Ctrl+Shift+V) once the focus is back on it, and
// sends nothing while a window of ours keeps the focus.
#include "CapabilityProbe.h"
#include "HeadlessSway.h"
#include "ShellSettings.h"
#include "Wayland/ForeignToplevels.h"
#include "Wayland/PasteService.h"
#include "Wayland/VirtualKeyboard.h"
#include "WaitUntil.h"

#include "ZentTesting/TempFolder.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace zent::shell {
namespace {

using namespace std::chrono_literals;

template <class F>
bool settles(F condition, std::chrono::milliseconds timeout = 10s) {
    return waitUntil([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    }, timeout);
}

QString fileText(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
}

class PasteServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "PasteServiceTests";
        static char* argv[] = {name, nullptr};
        // No desktop bus: the probe's questions fail at once rather than reach the machine's.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zent-test-bus");
        static QApplication app(argc, argv);
    }

    void SetUp() override {
        if (auto why = HeadlessSway::unavailable()) GTEST_SKIP() << *why;
        if (QStandardPaths::findExecutable("foot").isEmpty() || QStandardPaths::findExecutable("wl-copy").isEmpty())
            GTEST_SKIP() << "foot or wl-copy is not installed (scripts/bootstrap installs them)";
        sway_ = std::make_unique<HeadlessSway>(folder_.path());
        qputenv("WAYLAND_DISPLAY", QByteArray::fromStdString(sway_->display()));
        auto listing = WaylandConnection::openFromEnvironment(1s);
        probe_ = std::make_unique<CapabilityProbe>(CapabilityProbe::Session{"wayland", "wayland", true}, listing->globals());
        probe_->askDesktop(QDBusConnection::sessionBus());
        ASSERT_EQ(probe_->pasteWay(), CapabilityProbe::PasteWay::virtualKeyboard);
    }

    // A terminal whose first line typed or pasted lands in out.
    void startTerminal(const std::filesystem::path& out) {
        sway_->startClient("foot", {"-a", "foot", "sh", "-c", QString("read line; printf %s \"$line\" > '%1'").arg(QString::fromStdString(out.string()))});
    }

    // wl-copy takes the clipboard on its own time; a paste before that would paste nothing.
    static bool clipboardHolds(const QString& text) {
        return settles([&] {
            QProcess paste;
            paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
            return paste.waitForFinished(5000) && QString::fromUtf8(paste.readAllStandardOutput()).startsWith(text);
        }, 20s);
    }

    PasteService::Parts parts(std::function<bool()> ourWindowActive) {
        PasteService::Parts parts;
        parts.keyboard = std::make_unique<VirtualKeyboard>(WaylandConnection::openFromEnvironment(1s), 1s);
        parts.toplevels = new ForeignToplevels(WaylandConnection::openFromEnvironment(1s),
                                               [](const QString& appId) { return appId == "zent-shell"; }, &owner_);
        parts.ourWindowActive = std::move(ourWindowActive);
        return parts;
    }

    testing::TempFolder folder_{"zent-paste-sway"};
    std::unique_ptr<HeadlessSway> sway_;
    std::unique_ptr<CapabilityProbe> probe_;
    QObject owner_;
};

TEST_F(PasteServiceTest, PastesIntoTheTerminalInFrontWithItsOwnKeys) {
    const auto out = folder_ / "pasted.txt";
    startTerminal(out);
    // The copy ends with a newline: the terminal hands the line to its program at once.
    sway_->startClient("wl-copy", {QStringLiteral("粘贴 paste 1\n")});
    ASSERT_TRUE(clipboardHolds(QStringLiteral("粘贴 paste 1")));
    PasteService service(*probe_, parts([] { return false; }));
    std::optional<std::optional<QString>> result;
    // The terminal comes up on its own time: the paste waits for it to be in front.
    ASSERT_TRUE(settles([&] {
        if (result && !*result) return true;
        result.reset();
        service.paste([&](std::optional<QString> notPasted) { result = notPasted; });
        return settles([&] { return result.has_value(); }, 3s) && !*result;
    }, 20s)) << (result && *result ? (*result)->toStdString() : "no answer");
    ASSERT_TRUE(settles([&] { return !fileText(out).isEmpty(); }))
        << "clients: " << std::ifstream(folder_ / "clients.log").rdbuf();
    EXPECT_EQ(fileText(out), QStringLiteral("粘贴 paste 1"));
}

TEST_F(PasteServiceTest, SendsNothingWhileAWindowOfOursKeepsTheFocus) {
    const auto out = folder_ / "never.txt";
    startTerminal(out);
    sway_->startClient("wl-copy", {QStringLiteral("not for here\n")});
    bool oursInFront = true;
    PasteService service(*probe_, parts([&] { return oursInFront; }));
    std::optional<std::optional<QString>> result;
    auto started = std::chrono::steady_clock::now();
    service.paste([&](std::optional<QString> notPasted) { result = notPasted; });
    ASSERT_TRUE(settles([&] { return result.has_value(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - started, PasteService::focusDeadline);
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ(**result, QStringLiteral("焦点没有回到原来的窗口"));
    EXPECT_TRUE(fileText(out).isEmpty());
}

}  // namespace
}  // namespace zent::shell
