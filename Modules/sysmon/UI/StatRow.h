#pragma once
// The card's figure rows: icon, title, optional sub text and a coloured percentage, and the
// same row over a meter.
#include <QWidget>

#include <optional>
#include <string>

class QLabel;

namespace zent {
class ZentMeter;
}

namespace sysmon {

class StatRow : public QWidget {
public:
    StatRow(const std::string& icon, const QString& title, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    void setSub(std::optional<QString> sub);
    void setValue(double percent);

    QLabel* titleLabel() const { return title_; }
    QLabel* subLabel() const { return sub_; }
    QLabel* valueLabel() const { return value_; }

private:
    QLabel* title_;
    QLabel* sub_;
    QLabel* value_;
};

class StatBar : public QWidget {
public:
    StatBar(const std::string& icon, const QString& title, QWidget* parent = nullptr);
    void set(const QString& title, const QString& sub, std::int64_t percent);

    StatRow* row() const { return row_; }
    zent::ZentMeter* meter() const { return meter_; }

private:
    StatRow* row_;
    zent::ZentMeter* meter_;
};

}  // namespace sysmon
