#include "LiveAppearanceCheck.h"

#include <QApplication>
#include <QImage>
#include <QPalette>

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

std::vector<std::string> liveSwitchDifferences(const ViewBuilder& build, ZentTheme::Appearance from,
                                               ZentTheme::Appearance to) {
    ZentTheme::setAppearance(from);
    std::unique_ptr<QWidget> switched = build();
    settle(*switched);
    ZentTheme::setAppearance(to);
    std::unique_ptr<QWidget> fresh = build();
    settle(*fresh);
    switched->resize(fresh->size());
    QCoreApplication::processEvents();

    std::vector<std::string> differences;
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
        for (auto [role, name] : roles) {
            QColor left = a[i]->palette().color(role), right = b[i]->palette().color(role);
            if (left == right) continue;
            differences.push_back(describe(a[i]) + ": " + name + " " + hex(left) + " after the switch, " + hex(right) +
                                  " when built so");
            explained[i] = true;
        }
        if (a[i]->styleSheet() != b[i]->styleSheet()) {
            differences.push_back(describe(a[i]) + ": style sheet \"" + a[i]->styleSheet().toStdString() +
                                  "\" after the switch, \"" + b[i]->styleSheet().toStdString() + "\" when built so");
            explained[i] = true;
        }
    }
    if (!differences.empty() || pixels(switched.get()) == pixels(fresh.get())) return differences;
    // Same palettes and sheets but other pixels: a colour painted from a value kept since the build.
    // Name the innermost widgets that differ.
    for (size_t i = a.size(); i-- > 0;) {
        if (!a[i]->isVisibleTo(switched.get()) && a[i] != switched.get()) continue;
        if (pixels(a[i]) == pixels(b[i])) continue;
        bool inner = true;
        for (size_t j = i + 1; j < a.size(); ++j)
            if (explained[j] && a[i]->isAncestorOf(a[j])) inner = false;
        explained[i] = true;
        if (inner) differences.push_back(describe(a[i]) + ": painted in other colours than when built so");
    }
    return differences;
}

}  // namespace zent::test
