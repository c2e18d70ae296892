// The save panel against the windows that float above ordinary ones (pins, the OCR pad), as a
// window manager stacks them: on a private X server with openbox.
#include "ShotTestKit.h"
#include "WindowManagerRig.h"

#include "Pin/PinManager.h"
#include "Pin/PinPanel.h"
#include "Pin/PinView.h"
#include "Toolbar/ToolItem.h"

#include <QFileDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>

namespace screenshot::test {
namespace {

// The managed windows from bottom to top, as the window manager announces them.
std::vector<WId> stacking() {
    QProcess xprop;
    xprop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    if (!xprop.waitForFinished(5000)) return {};
    std::vector<WId> windows;
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput());
    for (const auto& match : QRegularExpression("0x[0-9a-f]+").globalMatch(out))
        windows.push_back(match.captured().toULongLong(nullptr, 16));
    return windows;
}

long placeOf(WId window) {
    const std::vector<WId> order = stacking();
    auto at = std::find(order.begin(), order.end(), window);
    return at == order.end() ? -1 : at - order.begin();
}

TEST(SaveDialog, OpensAboveThePinThatAskedAndTheOcrPad) {
    ModelRig rig;
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    for (const char* tool : {"openbox", "xprop"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    WindowManager manager;
    ASSERT_TRUE(manager.running());

    // The shell shows the OCR pad as a floating window.
    QWidget pad(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    pad.setGeometry(QGuiApplication::primaryScreen()->geometry().center().x() - 300, 150, 600, 500);
    pad.show();
    rig.model->pins().open(generatedImage(400, 300), 1, std::nullopt);
    ASSERT_EQ(rig.model->pins().pins().size(), 1u);
    PinPanel* pin = rig.model->pins().pins().front();
    ASSERT_TRUE(zent::test::waitUntil([&] { return placeOf(pad.winId()) >= 0 && placeOf(pin->winId()) >= 0; }, 5000));

    pin->view()->action(ToolItem::save);
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(zent::test::waitUntil(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<QFileDialog*>(widget); found && found->isVisible()) dialog = found;
            return dialog != nullptr && placeOf(dialog->winId()) >= 0;
        },
        5000));
    // The window manager stacks the new window once it has mapped it.
    EXPECT_TRUE(zent::test::waitUntil(
        [&] {
            const long place = placeOf(dialog->winId());
            return place > placeOf(pin->winId()) && place > placeOf(pad.winId());
        },
        3000))
        << "dialog " << placeOf(dialog->winId()) << ", pin " << placeOf(pin->winId()) << ", pad "
        << placeOf(pad.winId());
    zent::test::spin();
    keep(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "save-dialog-over-pin-and-pad.png");
    dialog->reject();
    rig.model->pins().closeAll();
}

}  // namespace
}  // namespace screenshot::test
