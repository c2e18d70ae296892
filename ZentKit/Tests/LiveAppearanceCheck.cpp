/*
 * Compares a view that lived through an appearance switch with one built after it. Both views are
 * alive together and are laid out to one size, then walked in parallel, widget by widget. Palette
 * colours and style sheets are compared first, since they say what went wrong; pixels are compared
 * only when those agree. The appearance and the reduced-motion setting are shared by the whole
 * process, so the order of the steps matters.
 */
#include "LiveAppearanceCheck.h"

#include "ZentKit/Motion/ZentMotion.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

#include <tuple>

namespace zent::test {
namespace {

std::string describe(const QWidget* widget) {
    std::string name = widget->metaObject()->className();
    if (!widget->objectName().isEmpty()) name += " \"" + widget->objectName().toStdString() + "\"";
    return name;
}

std::string hex(const QColor& color) {
    return color.name(QColor::HexArgb).toStdString();
}

// Gives the view its size and lets pending layout and style events run, so that both views are
// compared at rest.
void settle(QWidget& view) {
    view.ensurePolished();
    view.adjustSize();
    QCoreApplication::processEvents();
}

// Every widget in the view, the view first, in the order they were made.
std::vector<QWidget*> widgetsOf(QWidget& view) {
    std::vector<QWidget*> all{&view};
    for (QWidget* child : view.findChildren<QWidget*>()) all.push_back(child);
    return all;
}

QImage pixels(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// Adding the view to the layout makes it a child of this widget, which from then on owns it.
ViewWithRig::ViewWithRig(std::shared_ptr<void> rig, QWidget* view) : rig_(std::move(rig)) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(view);
}

// Members are destroyed before the QWidget base deletes its children, so without this the rig
// could go while the view still uses it. Direct children are enough: each deletes its own, and a
// recursive list would hold pointers already freed.
ViewWithRig::~ViewWithRig() {
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

std::vector<std::string> liveSwitchDifferences(const ViewBuilder& build, ZentTheme::Appearance from,
                                               ZentTheme::Appearance to) {
    // Animations stand still: a bar growing to its share would otherwise be caught at two
    // different moments in the two builds, however the colours came out.
    ZentMotion::setReduceMotion(true);
    // A destructor puts the setting back on each way out, including the early returns and a
    // builder that throws.
    struct MotionBack {
        ~MotionBack() { ZentMotion::setReduceMotion(std::nullopt); }
    } motionBack;
    ZentTheme::setAppearance(from);
    std::unique_ptr<QWidget> switched = build();
    settle(*switched);
    ZentTheme::setAppearance(to);
    std::unique_ptr<QWidget> fresh = build();
    settle(*fresh);
    // The two may have settled at different sizes, and images of different sizes never compare
    // equal.
    switched->resize(fresh->size());
    QCoreApplication::processEvents();

    // For looking at them: ZENT_LIVE_SNAPSHOTS=<folder> keeps each pair as PNG files.
    if (QString folder = qEnvironmentVariable("ZENT_LIVE_SNAPSHOTS"); !folder.isEmpty()) {
        // Counts on across calls, so that pairs don't overwrite each other within a run: the first
        // pair, if switched to dark, begins with 001-dark.
        static int taken = 0;
        const QString stem = QStringLiteral("%1/%2-%3").arg(folder).arg(++taken, 3, 10, QLatin1Char('0'))
                                 .arg(to == ZentTheme::Appearance::dark ? "dark" : "light");
        // On the panel's ground of that appearance, as a user sees the view (the test's own
        // application palette stays light, so the window's background is left out).
        auto onGround = [](QWidget* view) {
            QImage shown(view->size(), QImage::Format_ARGB32);
            shown.fill(ZentTheme::isDark() ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xf5, 0xf5, 0xf7));
            QPainter painter(&shown);
            view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            return shown;
        };
        onGround(switched.get()).save(stem + "-switched.png");
        onGround(fresh.get()).save(stem + "-fresh.png");
    }

    std::vector<std::string> differences;
    // Widgets are paired by their position in these lists, which makes sense only if both builds
    // made the same tree; with unequal counts the indexes below could also run past the end.
    std::vector<QWidget*> a = widgetsOf(*switched), b = widgetsOf(*fresh);
    if (a.size() != b.size()) {
        differences.push_back("the views differ in their number of widgets: " + std::to_string(a.size()) + " and " +
                              std::to_string(b.size()));
        return differences;
    }
    const std::pair<QPalette::ColorRole, const char*> roles[] = {
        {QPalette::WindowText, "window text"}, {QPalette::Text, "text"},
        {QPalette::ButtonText, "button text"}, {QPalette::PlaceholderText, "placeholder"},
        {QPalette::Window, "window"},          {QPalette::Base, "base"},
    };
    std::vector<bool> explained(a.size(), false);
    for (size_t i = 0; i < a.size(); ++i) {
        std::string switchedText, freshText;
        for (auto [role, name] : roles) {
            QColor left = a[i]->palette().color(role), right = b[i]->palette().color(role);
            if (left == right) continue;
            switchedText += std::string(" ") + name + " " + hex(left);
            freshText += std::string(" ") + name + " " + hex(right);
        }
        if (a[i]->styleSheet() != b[i]->styleSheet()) {
            switchedText += " sheet \"" + a[i]->styleSheet().toStdString() + "\"";
            freshText += " sheet \"" + b[i]->styleSheet().toStdString() + "\"";
        }
        // Both texts grow together, so testing one is enough.
        if (switchedText.empty()) continue;
        differences.push_back(describe(a[i]) + ":" + switchedText + " after the switch;" + freshText + " when built so");
        explained[i] = true;
    }
    if (!differences.empty() || pixels(switched.get()) == pixels(fresh.get())) return differences;
    // Same palettes and sheets but other pixels: a colour painted from a value kept since the build.
    // Name the innermost widgets that differ.
    for (size_t i = a.size(); i-- > 0;) {
        if (!a[i]->isVisibleTo(switched.get()) && a[i] != switched.get()) continue;
        if (pixels(a[i]) == pixels(b[i])) continue;
        // A parent's picture includes its children, so one differing label makes its box and the
        // whole view differ too. Only the label is named: the box finds it marked in explained and
        // stays silent.
        bool inner = true;
        for (size_t j = i + 1; j < a.size(); ++j)
            if (explained[j] && a[i]->isAncestorOf(a[j])) inner = false;
        // Marked even when not named, so that the widgets further out also find a differing
        // descendant.
        explained[i] = true;
        if (inner) differences.push_back(describe(a[i]) + ": painted in other colours than when built so");
    }
    return differences;
}

// Calls the builder four times, two for each direction, so it must return a new view each time.
std::string liveSwitchReport(const ViewBuilder& build) {
    using Appearance = ZentTheme::Appearance;
    std::string report;
    for (auto [from, to, way] : {std::tuple{Appearance::light, Appearance::dark, "to dark: "},
                                 std::tuple{Appearance::dark, Appearance::light, "to light: "}})
        for (const std::string& line : liveSwitchDifferences(build, from, to)) report += way + line + "\n";
    // The last comparison leaves light in force; without this, later tests would start from it.
    ZentTheme::setAppearance(Appearance::system);
    return report;
}

}  // namespace zent::test
