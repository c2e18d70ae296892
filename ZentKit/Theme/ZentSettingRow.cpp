/*
 * Lays out one settings line: a text column that takes the spare width, then the control, centred
 * vertically. Everything is built once in the constructor, and the accessors hand out the widgets
 * for later changes.
 */
#include "ZentKit/Theme/ZentSettingRow.h"

#include "ZentKit/Theme/ZentText.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zent {

// The control may be null, which leaves a row of text alone. Otherwise the layout makes it a child
// of this row, so the row deletes it.
ZentSettingRow::ZentSettingRow(const QString& title, std::optional<QString> subtitle, QWidget* control, QWidget* parent)
    : QWidget(parent), control_(control) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    title_ = new QLabel(title);
    title_->setTextFormat(Qt::PlainText);
    QFont font = title_->font();
    font.setPixelSize(13);
    title_->setFont(font);
    column->addWidget(title_);
    // Only a missing subtitle skips the label; an empty string still creates one.
    if (subtitle) {
        subtitle_ = new QLabel(*subtitle);
        subtitle_->setTextFormat(Qt::PlainText);
        subtitle_->setWordWrap(true);  // wraps rather than being cut
        QFont small = subtitle_->font();
        small.setPixelSize(11);
        subtitle_->setFont(small);
        ZentText::setColor(subtitle_, ZentTheme::text2());
        column->addWidget(subtitle_);
    }
    // Stretch 1 against the control's 0 gives the extra width to the text and pushes the control
    // to the trailing edge.
    row->addLayout(column, 1);
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    if (control_) row->addWidget(control_, 0, Qt::AlignVCenter);
}

}  // namespace zent
