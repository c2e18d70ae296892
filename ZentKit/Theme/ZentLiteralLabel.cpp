/*
 * Doubles each ampersand, which Qt labels draw as a single one: "R&D" becomes "R&&D".
 */
#include "ZentKit/Theme/ZentLiteralLabel.h"

namespace zent {

QString literalLabel(const QString& text) {
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace zent
