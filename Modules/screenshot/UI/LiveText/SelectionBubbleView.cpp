/*
 * Builds the bubble's contents once, in the constructor, in one of two forms: a copy and a
 * translate button side by side, or the translated text above a button that copies it. Clicks go
 * straight to the callbacks in `actions`. Nothing here changes the form after construction, so a
 * new state needs a new view. The accessors of the form that was not built return null.
 */
#include "LiveText/SelectionBubbleView.h"

#include "LiveText/PopHost.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentProto/UnicodeText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace screenshot {
namespace {

QFont pixelFont(int size, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

QLabel* label(const QString& text, QFont::Weight weight, const QColor& color) {
    auto* l = new QLabel(text);
    // Left to itself, QLabel guesses the format, and a translation that contains HTML-like tags
    // could be rendered as markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(pixelFont(12, weight));
    // HexArgb keeps the alpha, which plain name() drops: QColor(10, 132, 255) becomes #ff0a84ff.
    l->setStyleSheet(QString("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return l;
}

// A button label kept at its ideal size, padded 11 left and right and 5 above and below.
QWidget* padded(QWidget* inner) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(11, 5, 11, 5);
    row->setSpacing(4);
    row->addWidget(inner);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

class Divider : public QWidget {
public:
    Divider() { setFixedSize(1, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Half a logical pixel is one physical pixel at 2x scaling. The alpha comes to 46 (0.18 *
        // 255 + 0.5 = 46.4, truncated).
        painter.fillRect(QRectF(0, 0, 0.5, 16), QColor(255, 255, 255, static_cast<int>(0.18 * 255 + 0.5)));
    }
};

}  // namespace

SelectionBubbleView::SelectionBubbleView(std::optional<QString> translated, bool translating, Actions actions,
                                         QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    row->setSizeConstraint(QLayout::SetFixedSize);
    // Presence decides, not content: an empty translation still gets the second form, and
    // `translating` is then ignored.
    if (!translated) {
        auto* copyLabel = new QWidget;
        auto* copyRow = new QHBoxLayout(copyLabel);
        copyRow->setContentsMargins(0, 0, 0, 0);
        copyRow->setSpacing(4);
        auto* icon = new zent::ZentIconView("copy", 13, 1.6, false);
        icon->setColor(Qt::white);
        copyRow->addWidget(icon);
        copyRow->addWidget(label("复制", QFont::Medium, Qt::white));
        copy_ = new PopButton(padded(copyLabel), 6, actions.copy);
        row->addWidget(copy_, 0, Qt::AlignVCenter);
        row->addWidget(new Divider, 0, Qt::AlignVCenter);
        translate_ = new PopButton(padded(label(translating ? "翻译中…" : "翻译", QFont::Medium, Qt::white)), 6,
                                   actions.translate);
        translate_->setEnabled(!translating);
        translate_->setToolTip("翻译(中文译成英文,其他译成中文)");
        row->addWidget(translate_, 0, Qt::AlignVCenter);
        return;
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* text = label(*translated, QFont::Normal, Qt::white);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setContentsMargins(8, 4, 8, 4);
    // Word wrap needs a known width to work out the height. The side margins of 8 leave 200 for
    // the text, and the scroll area's 232 leaves 16 beside the label for the scroll bar.
    text->setFixedWidth(216);
    translationText_ = text;
    // 72 characters still show in full; 73 scroll.
    scrolls_ = zent::graphemeCount(translated->toStdString()) > scrollAfter;
    if (scrolls_) {
        auto* scroll = new QScrollArea;
        scroll->setWidget(text);
        scroll->setFixedSize(232, 80);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setStyleSheet("background: transparent;");
        column->addWidget(scroll);
    } else {
        column->addWidget(text);
    }
    copyTranslation_ = new PopButton(padded(label("复制译文", QFont::Medium, QColor(10, 132, 255))), 6,
                                     actions.copyTranslation);
    column->addWidget(copyTranslation_, 0, Qt::AlignLeft);
    row->addLayout(column);
}

}  // namespace screenshot
