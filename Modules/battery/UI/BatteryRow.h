#pragma once
// One row of the card: icon (or the Mac's glyph), name and sub line, level meter and the
// percentage; drawn at half opacity for an offline peripheral.
#include "battery/Shared/BatteryTypes.h"

#include <QWidget>

#include <optional>
#include <string>

class QLabel;

namespace zent {
class ZentMeter;
}

namespace battery {

class BatteryGlyph;

// The percentage: a bold number and a smaller "%" on one baseline, at the trailing edge.
class PercentText : public QWidget {
public:
    explicit PercentText(std::int64_t percent, QWidget* parent = nullptr);
    // A coarse level in place of the number, without the "%".
    explicit PercentText(const QString& levelWord, QWidget* parent = nullptr);
    QString number() const { return number_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString number_;
    bool sign_ = true;
};

class BatteryRow : public QWidget {
public:
    struct Content {
        std::optional<std::string> symbol;       // ignored when `internal` is given
        std::optional<InternalBattery> internal;
        QString name;
        std::optional<QString> sub;
        std::int64_t percent = 0;
        bool online = true;
        std::optional<QString> level{};  // shown in place of the percentage
    };

    // The widest the name and sub line may take; longer texts end in an ellipsis.
    static constexpr int textWidth = 116;

    explicit BatteryRow(const Content& content, QWidget* parent = nullptr);

    static Content forInternal(const InternalBattery& battery);
    static Content forPeripheral(const Peripheral& peripheral);

    BatteryGlyph* glyph() const { return glyph_; }
    QWidget* icon() const { return icon_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* subLabel() const { return sub_; }
    zent::ZentMeter* meter() const { return meter_; }
    PercentText* percent() const { return percent_; }
    // 1 online, 0.5 offline.
    double opacity() const;

private:
    BatteryGlyph* glyph_ = nullptr;
    QWidget* icon_ = nullptr;
    QLabel* name_;
    QLabel* sub_ = nullptr;
    zent::ZentMeter* meter_;
    PercentText* percent_;
};

}  // namespace battery
