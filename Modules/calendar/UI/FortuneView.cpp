/*
 * Builds the fortune panel as a fixed column around a result it keeps for its whole life. PoemCard
 * reports the pointer's coming and going to the view, which stores it as a flag; the copy button's
 * painter reads that flag and the copied flag at each repaint, so changing either must be followed
 * by an update of the button. Closing, by the button or by Return, goes through the callback given
 * at construction, which must be callable.
 */
#include "FortuneView.h"

#include "CalStyle.h"
#include "FortuneMark.h"
#include "PlainButton.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace calendar {

using zent::ZentTheme;

// The poem on its chip; it tells the view when the pointer comes and goes, and carries the copy
// button at its top-right corner.
class PoemCard : public QWidget {
public:
    PoemCard(FortuneView& view, QWidget* poem) : view_(view) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 12, 10, 12);
        layout->addWidget(poem);
    }
    // The corner widget is a child of the card but not in its layout, so it floats over the poem
    // and has to be positioned by hand. The card owns it from here on.
    void setCorner(QWidget* corner) {
        corner_ = corner;
        corner_->setParent(this);
        place();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ZentTheme::chip().current());
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    void resizeEvent(QResizeEvent*) override { place(); }
    // Moving from the card onto its child button sends the card no leave event, so the copy button
    // stays visible while the pointer is on it.
    void enterEvent(QEnterEvent*) override { view_.setHoverPoem(true); }
    void leaveEvent(QEvent*) override { view_.setHoverPoem(false); }

private:
    // Runs on each resize as well, since the right edge moves with the width: a card 250 wide puts
    // a 34-wide button at x = 216. A resize may come before setCorner(), hence the null check;
    // raise() keeps the poem from covering the button.
    void place() {
        if (!corner_) return;
        corner_->move(width() - corner_->width(), 0);
        corner_->raise();
    }
    FortuneView& view_;
    QWidget* corner_ = nullptr;
};

namespace {

QFont kaiFont() {
    QFont font = zent::ZentText::font(14.5);
    // The brush script of the original look where a system has it, a serif otherwise.
    font.setFamilies({QStringLiteral("STKaiti"), QStringLiteral("Kaiti SC"), QStringLiteral("AR PL UKai CN"),
                      QStringLiteral("KaiTi"), QStringLiteral("Noto Serif CJK SC")});
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

QLabel* centred(QLabel* label) {
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// The five known levels gain the suffix, so "上上" becomes "上上签"; any other text is returned
// unchanged.
QString FortuneView::levelName(const std::string& level) {
    if (level == "上上" || level == "中上" || level == "中" || level == "中下" || level == "下下")
        return QString::fromStdString(level) + QStringLiteral("签");
    return QString::fromStdString(level);
}

zent::ZentDynamicColor FortuneView::levelColor(const std::string& level) {
    if (level == "上上" || level == "中上") return ZentTheme::good();
    // Matches the orange in fortuneMark() to within about one step per channel (0.88 * 255 is
    // about 224), so the mark and the level name look alike. Change both together.
    const QColor orange(224, 164, 0);
    if (level == "中下" || level == "下下") return {orange, orange};
    // "中" and unknown levels take the primary text colour here, while fortuneMark() gives their
    // dash a fainter one.
    return CalStyle::primaryText();
}

FortuneView::FortuneView(FortuneResult result, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), result_(std::move(result)), onClose_(std::move(onClose)) {
    setObjectName("cal-fortune");
    setFixedWidth(290);
    // The PlainButtons take no focus, so the view itself must hold it for keyPressEvent() to see
    // Return.
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 18);
    column->setSpacing(0);

    auto* icon = new zent::ZentIconView("sticks", 34, 1.6);
    zent::ZentText::setColor(icon, ZentTheme::accent());
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    auto* levelRow = new QHBoxLayout;
    levelRow->setSpacing(8);
    const FortuneMark mark = fortuneMark(result_.level);
    QFont markFont = zent::ZentText::font(15, QFont::Black);
    // Negative spacing draws the two triangles of a double mark closer together.
    markFont.setLetterSpacing(QFont::AbsoluteSpacing, -2);
    auto* markLabel = zent::ZentText::plainLabel(mark.text, markFont, mark.color);
    markLabel->setObjectName("fortune-mark");
    auto* levelLabel = zent::ZentText::plainLabel(levelName(result_.level), zent::ZentText::font(20, QFont::ExtraBold), levelColor(result_.level));
    levelLabel->setObjectName("fortune-level");
    levelRow->addStretch(1);
    levelRow->addWidget(markLabel, 0, Qt::AlignVCenter);
    levelRow->addWidget(levelLabel, 0, Qt::AlignVCenter);
    levelRow->addStretch(1);
    column->addLayout(levelRow);

    column->addSpacing(8);
    auto* heading = centred(zent::ZentText::plainLabel(QString::fromStdString(result_.jiXiong), zent::ZentText::font(12), ZentTheme::text2()));
    heading->setObjectName("fortune-heading");
    column->addWidget(heading);
    column->addSpacing(12);

    // Line spacing of 10 points on top of the font's own line height.
    const QFont kai = kaiFont();
    // A font 20 pixels high gives lines of 30. The value goes into the HTML below, as QLabel has
    // no line spacing setting.
    const int lineHeight = QFontMetrics(kai).height() + 10;
    auto* poem = new QLabel;
    poem->setObjectName("fortune-poem");
    poem->setTextFormat(Qt::RichText);
    poem->setFont(kai);
    poem->setWordWrap(true);
    poem->setAlignment(Qt::AlignHCenter);
    // Escaping comes first; the other way round, the inserted <br> tags would be escaped too and
    // shown as text.
    QString lines = QString::fromStdString(result_.qianWen).toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
    // The poem is substituted last, so a percent sign followed by a digit inside it is not taken
    // for a placeholder.
    poem->setText(QStringLiteral("<div align=\"center\" style=\"line-height:%1px\">%2</div>").arg(lineHeight).arg(lines));
    zent::ZentText::setColor(poem, CalStyle::primaryText());
    auto* card = new PoemCard(*this, poem);
    card->setObjectName("fortune-poem-card");
    poemCard_ = card;

    copy_ = new PlainButton(QSize(34, 34), [this](QPainter& painter, const PlainButton&) {
        // At opacity 0 the button draws nothing but keeps its place, so no layout shifts when the
        // pointer arrives.
        painter.setOpacity(copyOpacity());
        painter.setPen(Qt::NoPen);
        painter.setBrush(ZentTheme::cardBG().current());
        // The 24-pixel chip sits centred in the 34-pixel click area, with 5 pixels around it.
        painter.drawRoundedRect(QRectF(5, 5, 24, 24), 7, 7);
        zent::ZentIcon::paint(painter, QRectF(9.5, 9.5, 15, 15), copied_ ? "checkmark" : "doc.on.doc", 1.6, false,
                              copied_ ? ZentTheme::accent().current() : ZentTheme::text3().current());
    }, [this] { copy(); });
    copy_->setObjectName("fortune-copy");
    copy_->setToolTip(QStringLiteral("复制签文"));
    card->setCorner(copy_);
    column->addWidget(card);

    column->addSpacing(12);
    auto* footer = centred(zent::ZentText::plainLabel(QString::fromStdString(result_.date) + QStringLiteral(" · 每日一签,抽定不改"),
                                           zent::ZentText::font(10.5), ZentTheme::text3()));
    footer->setObjectName("fortune-footer");
    column->addWidget(footer);
    column->addSpacing(14);

    QFont closeFont = zent::ZentText::font(14, QFont::DemiBold);
    // The width is the view's 290 less its two 20-pixel side margins. The font is captured by
    // value because the painter outlives this constructor.
    close_ = new PlainButton(QSize(250, QFontMetrics(closeFont).height() + 20), [closeFont](QPainter& painter, const PlainButton& b) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ZentTheme::accent().current());
        painter.drawRoundedRect(QRectF(b.rect()), 10, 10);
        painter.setFont(closeFont);
        painter.setPen(Qt::white);
        painter.drawText(b.rect(), Qt::AlignCenter, b.text());
    }, [this] { onClose_(); });
    close_->setText(QStringLiteral("好"));
    close_->setObjectName("fortune-close");
    column->addWidget(close_);
}

// Copies the poem as it came, with its line breaks, not the HTML made for the label. Nothing
// resets copied_, so the tick stays and the button remains visible after the pointer leaves.
void FortuneView::copy() {
    QClipboard* board = QGuiApplication::clipboard();
    board->clear();
    board->setText(QString::fromStdString(result_.qianWen));
    copied_ = true;
    copy_->update();
}

void FortuneView::setHoverPoem(bool hover) {
    // Repaints only on a real change.
    if (hoverPoem_ == hover) return;
    hoverPoem_ = hover;
    copy_->update();
}

void FortuneView::keyPressEvent(QKeyEvent* event) {
    // Key_Enter is the keypad's key, Key_Return the main one; both close the view.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        onClose_();
        return;
    }
    QWidget::keyPressEvent(event);  // Escape goes on to the dialog, which dismisses itself
}

void FortuneView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The default action needs the keyboard.
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

}  // namespace calendar
