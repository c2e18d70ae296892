#pragma once
#include <QString>
#include <QWidget>

#include <string>

class QLabel;

namespace zent {

class ZentIconView;

// An icon beside a title, 4 points apart; the caller's font and colour apply to the title.
class ZentLabel : public QWidget {
public:
    ZentLabel(const QString& title, const std::string& icon, double size = 14, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }
    ZentIconView* iconView() const { return icon_; }

private:
    ZentIconView* icon_;
    QLabel* title_;
};

}  // namespace zent
