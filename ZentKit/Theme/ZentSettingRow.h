#pragma once
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace zent {

// Title (and subtitle) on the leading side, the control on the trailing side.
class ZentSettingRow : public QWidget {
public:
    ZentSettingRow(const QString& title, std::optional<QString> subtitle, QWidget* control, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }  // null without a subtitle
    QWidget* control() const { return control_; }

private:
    QLabel* title_;
    QLabel* subtitle_ = nullptr;
    QWidget* control_;
};

}  // namespace zent
