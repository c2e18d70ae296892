/*
 * Builds a centred row of an icon and a message, coloured through ZentText::setColor() with theme
 * colours.
 */
#include "ZentKit/Theme/ZentPlaceholder.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentText.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zent {

ZentPlaceholder::ZentPlaceholder(const QString& text, const std::string& symbol, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setSpacing(6);
    row->setContentsMargins(0, 0, 0, 0);
    // This stretch and the equal one at the end share the spare width, which keeps the pair in the
    // middle.
    row->addStretch(1);
    // Created without a parent: adding it to the row's layout hands it to this widget, which then
    // deletes it. The label below works the same way.
    auto* icon = new ZentIconView(symbol, 16, 1.6, false);
    ZentText::setColor(icon, ZentTheme::text3());
    row->addWidget(icon, 0, Qt::AlignVCenter);
    text_ = new QLabel(text);
    // Markup in the message is shown as typed, not interpreted.
    text_->setTextFormat(Qt::PlainText);
    QFont font = text_->font();
    font.setPixelSize(11);
    text_->setFont(font);
    ZentText::setColor(text_, ZentTheme::text2());
    row->addWidget(text_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    setMinimumHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

}  // namespace zent
