#pragma once
// One day's almanac: stem-branch and duty star, sound element, spirit and clash, mansion, the
// suited and avoided activities and the two taboo sayings. Stateless, built from its record.
#include "calendar/Shared/CalTypes.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace calendar {

class AlmanacView : public QWidget {
public:
    explicit AlmanacView(const AlmanacFull& a, QWidget* parent = nullptr);

    // The texts as shown, line by line; the taboo line is empty when it is left out.
    static QString headline(const AlmanacFull& a);
    static QString spiritLine(const AlmanacFull& a);
    static QString mansionLine(const AlmanacFull& a);
    static QString suitedText(const AlmanacFull& a);
    static QString avoidedText(const AlmanacFull& a);
    static QString tabooLine(const AlmanacFull& a);

private:
    QWidget* row(const QString& label, const QString& text, const zent::ZentDynamicColor& badge);
};

}  // namespace calendar
