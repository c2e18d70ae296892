/*
 * Shows and edits the list of sources that are not recorded. The names live in ClipModel; add and
 * the remove buttons change them there, and the lines on screen are rebuilt by sync when the model
 * reports a changed configuration. The widgets are found again by their object names, "name" and
 * "remove", so sync and the two lookup methods must agree on these.
 */
#include "IgnoredSources.h"

#include "ClipModel.h"
#include "ClipStyle.h"

#include "ZentKit/Theme/ZentSettingRow.h"
#include "ZentKit/Theme/ZentSmallButton.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace clipboard {

IgnoredSources::IgnoredSources(ClipModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* adder = new QWidget;
    auto* across = new QHBoxLayout(adder);
    across->setContentsMargins(0, 0, 0, 0);
    across->setSpacing(6);
    field_ = new QLineEdit;
    field_->setPlaceholderText(QStringLiteral("来源名称"));
    field_->setFont(zent::ZentText::font(12));
    field_->setFixedWidth(160);
    across->addWidget(field_);
    across->addWidget(new zent::ZentSmallButton(QStringLiteral("添加"), [this] { add(); }));
    connect(field_, &QLineEdit::returnPressed, this, [this] { add(); });
    column->addWidget(new zent::ZentSettingRow(QStringLiteral("不记录的应用"),
                                               QStringLiteral("来自这些程序的复制不进入历史;历史窗右键也可添加"), adder));
    lines_ = new QVBoxLayout;
    lines_->setContentsMargins(0, 0, 0, 0);
    lines_->setSpacing(2);
    column->addLayout(lines_);
    connect(&model_, &ClipModel::cfgChanged, this, [this] { sync(); });
    // The signal tells of later changes, so the names already stored are shown by this call.
    sync();
}

QStringList IgnoredSources::shownNames() const {
    QStringList names;
    // Reads the labels on screen, not the model, so it tells what the user sees.
    for (QWidget* line : shown_) names << line->findChild<QLabel*>("name")->text();
    return names;
}

QWidget* IgnoredSources::removeButton(const QString& name) const {
    for (QWidget* line : shown_)
        if (line->findChild<QLabel*>("name")->text() == name) return line->findChild<QWidget*>("remove");
    return nullptr;
}

void IgnoredSources::add() {
    // The name as the history shows it: whole, without the spaces a paste may bring along.
    std::string name = field_->text().trimmed().toStdString();
    // A field with nothing but spaces is empty after trimming; it adds no name and keeps its text.
    if (name.empty()) return;
    field_->clear();
    model_.ignoreSource(name);
}

// Runs on every configuration change, also one that leaves the names alone, so widgets from
// removeButton must not be kept across it.
void IgnoredSources::sync() {
    for (QWidget* line : shown_) delete line;
    shown_.clear();
    for (const std::string& name : model_.ignoredSources()) {
        auto* line = new QWidget;
        auto* across = new QHBoxLayout(line);
        across->setContentsMargins(12, 0, 0, 0);
        auto* label = zent::ZentText::plainLabel(QString::fromStdString(name), zent::ZentText::font(12));
        label->setObjectName("name");
        across->addWidget(label);
        across->addStretch(1);
        auto* remove = new zent::ZentSmallButton(QStringLiteral("移除"), [this, name] {
            // The list is read at the time of the click, so names added since this line was built
            // are not lost. Every equal name is dropped.
            std::vector<std::string> names = model_.ignoredSources();
            names.erase(std::remove(names.begin(), names.end(), name), names.end());
            model_.setIgnoredSources(names);
        });
        remove->setObjectName("remove");
        across->addWidget(remove);
        lines_->addWidget(line);
        shown_.push_back(line);
    }
}

}  // namespace clipboard
