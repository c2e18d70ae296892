#pragma once
#include <QString>
#include <QWidget>

#include <string>

class QLabel;

namespace zent {

class ZentIconView;

// An empty state: a small icon beside a short message.
class ZentPlaceholder : public QWidget {
public:
    ZentPlaceholder(const QString& text, const std::string& symbol, QWidget* parent = nullptr);
    QLabel* textLabel() const { return text_; }

private:
    QLabel* text_;
};

}  // namespace zent
