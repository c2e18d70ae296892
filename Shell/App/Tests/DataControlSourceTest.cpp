// Copies made by other programs in a real headless sway session reach the pasteboard bridge
// through data control, with no window of ours at all: text, CJK text, a PNG, a file list.
// A secret-hinted copy is never read, and a copier that stalls or offers too much costs its
// limit and leaves the next copy to arrive.
#include "CapabilityProbe.h"
#include "HeadlessSway.h"
#include "PasteboardBridge.h"
#include "TestCopier.h"
#include "Wayland/DataControlSource.h"
#include "Wayland/DesktopProbeStart.h"

#include "ZentTesting/TempFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QFile>
#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

namespace zent::shell {
namespace {

using namespace std::chrono_literals;

// The condition is asked before each pass and once more on return, so on success it runs twice in
// a row: it must stay true once true, and any work it does (a wl-paste run, a clipboard write)
// happens again. Each pass handles events for about 20 ms at most, so a pass or a slow condition
// can overrun the timeout.
template <class F>
bool pumpUntil(F condition, std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeout.count()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// A missing member and one that is not a string both read as empty, so a comparison with expected
// words fails instead of dereferencing null.
std::string field(const JSONValue& params, const char* name) {
    const JSONValue* value = params.get(name);
    return value && value->stringValue() ? *value->stringValue() : std::string();
}

class DataControlSourceTest : public ::testing::Test {
protected:
    // Qt keeps references to argc and argv for as long as the application lives, hence the
    // statics. The bus address is set before the application is built, so that nothing it starts
    // can see the real one.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "DataControlSourceTests";
        static char* argv[] = {name, nullptr};
        // No desktop bus: the probe's questions fail at once rather than reach the machine's.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zent-test-bus");
        static QApplication app(argc, argv);
        // A copier whose reader gave up gets EPIPE, as a real one would, not a fatal signal.
        std::signal(SIGPIPE, SIG_IGN);
    }

    // A skip returns from here with sway_ still null; gtest then leaves out the test body but
    // still runs TearDown. The display is set long after Qt chose its platform plug-in, so it
    // steers the connections opened from the environment and not Qt itself.
    void SetUp() override {
        if (auto why = HeadlessSway::unavailable()) GTEST_SKIP() << *why;
        sway_ = std::make_unique<HeadlessSway>(folder_.path());
        qputenv("WAYLAND_DISPLAY", QByteArray::fromStdString(sway_->display()));
    }

    // The bridge goes first, while the compositor its source is connected to still runs. Unsetting
    // the variable keeps a later test from finding the name of a display that is gone.
    void TearDown() override {
        bridge_.reset();
        sway_.reset();
        qunsetenv("WAYLAND_DISPLAY");
    }

    // The delivered callbacks are kept and not called, so each report stays undelivered for the
    // whole test and a spooled picture can still be opened by its path after nextReport returns.
    // The lambda holds this fixture, so the bridge must not outlive it.
    PasteboardBridge::Sink recorder() {
        return [this](const JSONValue& params, std::function<void()> delivered) {
            reported_.push_back(params);
            delivered_.push_back(std::move(delivered));
        };
    }

    // The bridge watching through data control with these limits.
    void watch(OfferLimits limits = {}, PasteboardBridge::Wanted wanted = [] { return true; }) {
        auto connection = WaylandConnection::openFromEnvironment(5s);
        ASSERT_TRUE(connection);
        CapabilityProbe probe({"wayland", "offscreen", true}, connection->globals());
        ASSERT_EQ(probe.clipboardWatch(), "zwlr_data_control_manager_v1") << "sway offers the wlroots protocol";
        bridge_ = std::make_unique<PasteboardBridge>(folder_ / "spool", std::move(wanted), recorder());
        bridge_->useSource(new DataControlSource(std::move(connection), probe.clipboardWatch(), bridge_.get(), limits));
    }

    // wl-copy puts itself in the background by default; --foreground keeps the process that serves
    // the copy the same one that was started.
    void wlCopy(const QStringList& arguments) { sway_->startClient("wl-copy", QStringList{"--foreground"} + arguments); }

    // The next report after those seen so far, or none in time.
    std::optional<JSONValue> nextReport(std::size_t seen) {
        // Pass the count taken before the copy was made. The report at that index is returned, not
        // the latest one, so an unwanted report that slips in ahead is what the caller sees, and
        // its comparison fails.
        if (!pumpUntil([&] { return reported_.size() > seen; }, 10s)) return std::nullopt;
        return reported_[seen];
    }

    testing::TempFolder folder_{"zent-wayland"};
    std::unique_ptr<HeadlessSway> sway_;
    std::unique_ptr<PasteboardBridge> bridge_;
    std::vector<JSONValue> reported_;
    std::vector<std::function<void()>> delivered_;
};

TEST_F(DataControlSourceTest, TheStartWatchesThroughDataControlWhereOfferedAndQtsClipboardElsewhere) {
    struct Case {
        const char* name;
        bool compositor;
    };
    // The case with a compositor has to come first: the other unsets WAYLAND_DISPLAY, and nothing
    // sets it again before the next SetUp.
    for (const Case& c : {Case{"a compositor with data control", true}, Case{"no compositor", false}}) {
        SCOPED_TRACE(c.name);
        if (!c.compositor) qunsetenv("WAYLAND_DISPLAY");
        reported_.clear();
        bridge_ = std::make_unique<PasteboardBridge>(folder_ / "spool", [] { return true; }, recorder());
        CapabilityProbe* probe = startDesktopProbe(*bridge_, bridge_.get());
        EXPECT_EQ(probe->clipboardWatch(), c.compositor ? "zwlr_data_control_manager_v1" : "");
        const std::string marker = std::string("copied with ") + c.name;
        if (c.compositor) {
            wlCopy({QString::fromStdString(marker)});
        } else {
            auto* data = new QMimeData;
            data->setText(QString::fromStdString(marker));
            QApplication::clipboard()->setMimeData(data);
        }
        std::optional<JSONValue> report = nextReport(0);
        ASSERT_TRUE(report);
        EXPECT_EQ(field(*report, "text"), marker);
    }
}

TEST_F(DataControlSourceTest, CopiesInOtherProgramsReachTheBridgeWithoutAnyWindowOfOurs) {
    watch();
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.save(QString::fromStdString(folder_.str("picture.png")), "PNG");
    folder_.put("notes.txt", "x");
    const std::string notes = folder_.str("notes.txt");

    struct Case {
        const char* name;
        QStringList arguments;
        std::string kind;
        std::string text;
    };
    // The file list is offered as a file URL but expected as the bare path. For the PNG no text is
    // compared; its kind sends it down the branch that feeds the picture through standard input.
    const std::vector<Case> cases{
        {"plain text", {"plain words"}, "text", "plain words"},
        {"CJK text", {"剪贴板历史 テスト 한국어"}, "text", "剪贴板历史 テスト 한국어"},
        {"a file list", {"--type", "text/uri-list", QString::fromStdString("file://" + notes)}, "files", notes},
        {"a PNG", {"--type", "image/png"}, "image", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t seen = reported_.size();
        if (c.kind == "image") {
            QProcess* copier = sway_->startClient("wl-copy", {"--foreground", "--type", "image/png"});
            QFile png(QString::fromStdString(folder_.str("picture.png")));
            ASSERT_TRUE(png.open(QIODevice::ReadOnly));
            copier->write(png.readAll());
            // Given no text arguments, wl-copy reads its standard input to the end, so it offers
            // nothing until this channel is closed.
            copier->closeWriteChannel();
        } else {
            wlCopy(c.arguments);
        }
        std::optional<JSONValue> report = nextReport(seen);
        ASSERT_TRUE(report) << "the copy never reached the bridge";
        EXPECT_EQ(field(*report, "kind"), c.kind);
        if (c.kind == "image") {
            QImage spooled(QString::fromStdString(field(*report, "imagePath")));
            EXPECT_EQ(spooled.size(), picture.size());
            EXPECT_EQ(spooled.pixelColor(3, 3), QColor(Qt::blue));
        } else {
            EXPECT_EQ(field(*report, "text"), c.text);
        }
        EXPECT_EQ(report->get("source"), nullptr) << "data control names no copying program";
    }
}

TEST_F(DataControlSourceTest, ASecretHintedCopyIsNeverReadAndTheNextCopyStillArrives) {
    watch();
    std::optional<TestCopier> secret;
    secret.emplace(std::map<std::string, std::string>{{"text/plain;charset=utf-8", "hunter2"},
                                                      {"x-kde-passwordManagerHint", "secret"}},
                   TestCopier::Serve::bytes);
    // The hint is the one thing read; then a plain copy follows and is the first report.
    ASSERT_TRUE(pumpUntil([&] { return secret->sendsAsked() >= 1; }, 10s));
    // Waiting for the hint to be asked for proves the secret copy was noticed; copying sooner
    // could replace it before the watch looked. As nextReport(0) then returns the plain words, the
    // secret left no report.
    wlCopy({"after the password"});
    std::optional<JSONValue> report = nextReport(0);
    ASSERT_TRUE(report);
    EXPECT_EQ(field(*report, "text"), "after the password");
    EXPECT_EQ(secret->sendsAsked(), 1) << "only the hint may be read of a secret copy";
}

TEST_F(DataControlSourceTest, NothingOfACopyMadeWhileTheHistoryIsPausedIsRead) {
    bool wanted = false;
    int asked = 0;
    // Paused from the start: no module wants copies.
    watch({}, [&] {
        ++asked;
        return wanted;
    });
    // Starting the watch may already have asked, so the count is taken after it: a later rise can
    // then be put down to the copy.
    const int before = asked;
    TestCopier paused({{"text/plain;charset=utf-8", "copied while paused"}}, TestCopier::Serve::bytes);
    // The copy is seen (the bridge is asked whether anyone wants it) and nothing of it is read.
    ASSERT_TRUE(pumpUntil([&] { return asked > before; }, 10s));
    EXPECT_EQ(paused.sendsAsked(), 0);
    // Resumed: the next copy arrives as usual.
    wanted = true;
    // The bridge learns of the flag by asking, so it has to be told that the answer changed. That
    // the first report after this is the new text shows that the paused copy is not brought in
    // late.
    bridge_->wantedChanged();
    wlCopy({"after the pause"});
    std::optional<JSONValue> report = nextReport(0);
    ASSERT_TRUE(report);
    EXPECT_EQ(field(*report, "text"), "after the pause");
    EXPECT_EQ(paused.sendsAsked(), 0);
}

TEST_F(DataControlSourceTest, AStalledOrOversizedCopyCostsItsLimitAndTheNextCopyArrives) {
    // A read may take 400 ms and 1 << 20 = 1048576 bytes. The second case offers 3 << 20 = 3145728
    // bytes, three times the cap, while the first runs into the time limit.
    watch({std::chrono::milliseconds(400), 1 << 20});
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TestCopier>()> copy;
    };
    // Factories rather than copiers, because a copier takes the clipboard when it is made; built
    // together, the second would displace the first before its case ran.
    const std::vector<Case> cases{
        {"never delivers",
         [] {
             return std::make_unique<TestCopier>(std::map<std::string, std::string>{{"text/plain", "never"}},
                                                 TestCopier::Serve::never);
         }},
        {"larger than the cap",
         [] {
             return std::make_unique<TestCopier>(std::map<std::string, std::string>{{"text/plain", std::string(3 << 20, 'x')}},
                                                 TestCopier::Serve::bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t seen = reported_.size();
        auto bad = c.copy();
        ASSERT_TRUE(pumpUntil([&] { return bad->sendsAsked() >= 1; }, 10s));
        QElapsedTimer clock;
        clock.start();
        const std::string marker = std::string("after: ") + c.name;
        wlCopy({QString::fromStdString(marker)});
        std::optional<JSONValue> report = nextReport(seen);
        ASSERT_TRUE(report);
        EXPECT_EQ(field(*report, "text"), marker) << "the bad copy must leave no report of its own";
        EXPECT_LT(clock.elapsed(), 5000);
    }
}

TEST_F(DataControlSourceTest, OurWritesReachOtherProgramsWithoutAnyWindowAndAreNotReportedBack) {
    // Reading back a write of ours would hold the watch until this deadline, ours being served
    // by that very thread: a long one makes such a stall plain.
    watch({std::chrono::seconds(8), PasteboardBridge::maxTextBytes});
    QImage picture(9, 4, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(QString::fromStdString(folder_.str("written.png")), "PNG"));

    struct Case {
        const char* name;
        JSONValue entry;
        QStringList pasteArguments;
    };
    const std::vector<Case> cases{
        {"plain text", JSONValue::object({{"kind", "text"}, {"text", "written by us"}}), {"--no-newline"}},
        {"CJK text", JSONValue::object({{"kind", "text"}, {"text", "我们写的 テキスト 글"}}), {"--no-newline"}},
        {"a PNG", JSONValue::object({{"kind", "image"}, {"path", folder_.str("written.png")}}), {"--type", "image/png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outer optional says whether the write has finished, the inner one carries its error:
        // a success is an engaged outer holding an empty inner, which is why the check below
        // dereferences once.
        std::optional<std::optional<RPCError>> done;
        bridge_->write(c.entry, [&](std::optional<RPCError> error) { done = error; });
        ASSERT_TRUE(pumpUntil([&] { return done.has_value(); }, 10s));
        ASSERT_FALSE(*done) << (*done)->message;
        std::optional<QByteArray> pasted;
        // Each call runs wl-paste afresh, and a failed run just means another try. The result is
        // kept outside the lambda so that the failure message can quote the last one.
        auto holdsOurs = [&] {
            pasted = sway_->runClient("wl-paste", c.pasteArguments);
            if (!pasted) return false;
            const JSONValue* text = c.entry.get("text");
            if (text) return *pasted == QByteArray::fromStdString(*text->stringValue());
            // Pictures are compared decoded, by size and one pixel, since an equal picture may be
            // encoded to different PNG bytes. Text is compared byte for byte, which is why its
            // cases pass --no-newline: wl-paste would otherwise append one.
            QImage read = QImage::fromData(*pasted, "PNG");
            return read.size() == picture.size() && read.pixelColor(4, 2) == QColor(Qt::darkGreen);
        };
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(pumpUntil(holdsOurs, 10s)) << "wl-paste read \"" << pasted.value_or("(failed)").left(80).toStdString() << "\"";
        // The bound is half of the 8 s read deadline set above: a stall that runs to the deadline
        // takes 8000 ms and cannot pass for a slow wl-paste.
        EXPECT_LT(clock.elapsed(), 4000) << "the write was read back as a copy, stalling the watch";
    }
    // Each write came back as a selection; none of them may be reported as a copy, and the
    // next copy of another program is the first report.
    wlCopy({"copied after our writes"});
    std::optional<JSONValue> report = nextReport(0);
    ASSERT_TRUE(report);
    EXPECT_EQ(field(*report, "text"), "copied after our writes");
}

TEST_F(DataControlSourceTest, ACompositorThatGoesAwayHandsTheWatchToQtsClipboard) {
    watch();
    wlCopy({"before the end"});
    ASSERT_TRUE(nextReport(0));
    sway_->stop();
    // Copies made in our own windows still reach the bridge.
    std::size_t seen = reported_.size();
    // The data is set anew in rounds of up to 200 ms because a copy made before the bridge has
    // noticed the lost compositor may go unreported. More than one round may be reported, so the
    // newest report is the one compared.
    ASSERT_TRUE(pumpUntil(
        [&] {
            auto* data = new QMimeData;
            data->setText(QStringLiteral("after the end"));
            QApplication::clipboard()->setMimeData(data);
            return pumpUntil([&] { return reported_.size() > seen; }, 200ms);
        },
        10s));
    EXPECT_EQ(field(reported_.back(), "text"), "after the end");
    QElapsedTimer clock;
    clock.start();
    bridge_.reset();
    EXPECT_LT(clock.elapsed(), 2000) << "the stopped watch is let go without waiting";
}

}  // namespace
}  // namespace zent::shell
