/*
 * Stacks a small caption over a number editor of fixed height; the binding is moved into the
 * editor, which is why refresh() has nothing to do but ask the editor to read it again.
 */
#include "PomoNumField.h"

#include "PomoStyle.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pomodoro {

PomoNumField::PomoNumField(const QString& title, Binding<std::int64_t> value, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    title_ = new QLabel(title);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(zent::ZentText::font(10.5));
    zent::ZentText::setColor(title_, zent::ZentTheme::text3());
    column->addWidget(title_);
    edit_ = new NumberEdit(std::move(value));
    edit_->setFont(PomoStyle::digits(12));
    edit_->setFixedHeight(28);
    PomoStyle::followChipFieldSheet(edit_, 7, 8);
    column->addWidget(edit_);
    // Spare width goes to the field, while its height stays that of caption and editor.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

}  // namespace pomodoro
