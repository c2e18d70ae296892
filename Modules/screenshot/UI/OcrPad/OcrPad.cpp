/*
 * Builds the OCR pad's widgets and keeps them in step with the model's OcrState. User actions
 * travel one way: a picked scheme, typed text or a translation request goes into the state, whose
 * changed() signal runs refresh(), and that writes the state back into the widgets. Because
 * refresh() also sets the editor's text, the applying_ flag keeps that write from being taken for
 * typing. The translation block is rebuilt from the stored result instead of being updated in
 * place.
 */
#include "OcrPad/OcrPad.h"

#include "Module/Pasteboard.h"
#include "Module/ShotModel.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Icons/ZentLabel.h"
#include "ZentKit/Theme/ZentCloseButton.h"
#include "ZentKit/Theme/ZentText.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <cmath>

namespace screenshot {
namespace {

// Qt takes whole pixels here, so a fractional size is rounded, halves upwards: 12.5 gives 13 and
// 13.5 gives 14.
QFont pixelFont(double size, QFont::Weight weight = QFont::Normal) {
    QFont font;
    font.setPixelSize(static_cast<int>(std::lround(size)));
    font.setWeight(weight);
    return font;
}

// A one-pixel rule at half the separator's opacity. It asks the theme for the colour on every
// paint, so no colour is stored that could go stale.
class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QColor c = zent::ZentTheme::separator().current();
        c.setAlphaF(c.alphaF() * 0.5f);
        QPainter(this).fillRect(rect(), c);
    }
};

// Counts what a reader sees as characters, so an emoji or accented letter made of several code
// units counts once. The finder starts at 0 and returns -1 after the last boundary: "ab" stops at
// 1 and 2 and gives 2, an empty text gives 0.
int graphemes(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    while (finder.toNextBoundary() > 0) ++n;
    return n;
}

}  // namespace

// The state's signal is connected and refresh() called at the very end, because refresh() touches
// nearly every widget made above.
OcrPad::OcrPad(ShotModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    header->setFixedHeight(38);
    auto* top = new QHBoxLayout(header);
    top->setContentsMargins(10, 0, 10, 0);
    top->setSpacing(8);
    // The kit's button keeps the callback without a context object that would disconnect it, so
    // the callback checks for itself whether the pad still exists.
    QPointer<OcrPad> self(this);
    auto* close = new zent::ZentCloseButton("关闭", [self] {
        if (self) self->model_.ctx().hideWindow("ocrpad");
    });
    top->addWidget(close);
    auto* title = new QLabel("OCR 结果");
    title->setFont(pixelFont(12.5, QFont::DemiBold));
    top->addWidget(title);
    top->addStretch(1);
    picker_ = new QComboBox;
    picker_->setFixedWidth(170);
    for (OcrScheme scheme : OcrSchemes::all())
        picker_->addItem(QString::fromStdString(OcrSchemes::label(scheme)), QString::fromStdString(OcrSchemes::rawValue(scheme)));
    // `activated` comes for every pick, also of the scheme already chosen: that still reflows.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        // The item's data is the scheme's raw value, the same key refresh() searches by, so the
        // labels can change freely. A value that does not parse is ignored. Picking a scheme lays
        // the text out again and so discards manual edits.
        if (auto scheme = OcrSchemes::parse(picker_->itemData(index).toString().toStdString())) model_.ocr().pickScheme(*scheme);
    });
    top->addWidget(picker_);
    copyAll_ = new QPushButton;
    copyAll_->setFlat(true);
    copyAll_->setToolTip("复制全部");
    copyAll_->setFixedSize(24, 24);
    auto* iconHolder = new QHBoxLayout(copyAll_);
    iconHolder->setContentsMargins(4, 4, 4, 4);
    copyIcon_ = new zent::ZentIconView("doc.on.doc", 16, 1.6, false);
    // The icon covers the button, so it must let the mouse through or clicks would not reach
    // copyAll_.
    copyIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    iconHolder->addWidget(copyIcon_);
    connect(copyAll_, &QPushButton::clicked, this, [this] { copyAll(); });
    top->addWidget(copyAll_);
    column->addWidget(header);
    column->addWidget(new Divider);

    auto* area = new QWidget;
    auto* stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    editor_ = new QPlainTextEdit;
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setFont(pixelFont(13.5));
    editor_->setStyleSheet("QPlainTextEdit { background: transparent; padding: 8px; }");
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText() in refresh() emits this signal too. Without the check, a freshly laid out
        // text would be marked as edited at once.
        if (applying_) return;
        model_.ocr().edit(editor_->toPlainText().toStdString());
    });
    stack->addWidget(editor_, 0, 0);
    // Shares grid cell (0, 0) with the editor and so lies on top of it. It passes the mouse
    // through, so a click on the hint still lands in the editor.
    placeholder_ = new QLabel;
    placeholder_->setFont(pixelFont(13.5));
    placeholder_->setContentsMargins(14, 8, 14, 8);
    placeholder_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    zent::ZentText::setColor(placeholder_, zent::ZentTheme::text3());
    stack->addWidget(placeholder_, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    column->addWidget(area, 1);

    translationDivider_ = new Divider;
    column->addWidget(translationDivider_);
    translationArea_ = new QScrollArea;
    translationArea_->setWidgetResizable(true);
    translationArea_->setFrameShape(QFrame::NoFrame);
    translationArea_->setMaximumHeight(150);
    column->addWidget(translationArea_);

    column->addWidget(new Divider);
    auto* footer = new QWidget;
    footer->setFixedHeight(30);
    auto* bottom = new QHBoxLayout(footer);
    bottom->setContentsMargins(10, 0, 10, 0);
    count_ = new QLabel;
    count_->setFont(pixelFont(11));
    zent::ZentText::setColor(count_, zent::ZentTheme::text2());
    bottom->addWidget(count_);
    bottom->addStretch(1);
    spinner_ = new QProgressBar;
    // An equal minimum and maximum turn the bar into a busy indicator without a percentage.
    spinner_->setRange(0, 0);
    spinner_->setFixedSize(40, 6);
    spinner_->setTextVisible(false);
    bottom->addWidget(spinner_);
    translate_ = new QPushButton;
    translate_->setToolTip("中文译成英文,其他译成中文");
    auto* label = new zent::ZentLabel("翻译", "character.bubble", 14);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* inButton = new QHBoxLayout(translate_);
    inButton->setContentsMargins(8, 2, 8, 2);
    inButton->addWidget(label);
    // The button has no text of its own to be measured by, so its size comes from the label plus
    // the layout's margins: 8 + 8 across and 2 + 2 down.
    translate_->setMinimumSize(label->sizeHint() + QSize(16, 4));
    connect(translate_, &QPushButton::clicked, this, [this] { startTranslation(); });
    bottom->addWidget(translate_);
    column->addWidget(footer);

    connect(&model_.ocr(), &OcrState::changed, this, [this] { refresh(); });
    refresh();
    rebuildTranslation();
}

// Defined here because the header only forward-declares ZentTimer, and the unique_ptrs in
// copyTicks_ need the complete type to delete it.
OcrPad::~OcrPad() = default;

// Runs on every changed() of the state. One begin() or finish() can emit several in a row, so this
// must cope with half-updated states and be cheap to repeat.
void OcrPad::refresh() {
    const OcrState& ocr = model_.ocr();
    QString text = QString::fromStdString(ocr.text());
    // Typing comes back here through edit() and changed() with the text already equal. Setting it
    // again would reset the cursor and the undo history at each keystroke.
    if (editor_->toPlainText() != text) {
        applying_ = true;
        editor_->setPlainText(text);
        applying_ = false;
    }
    int index = picker_->findData(QString::fromStdString(OcrSchemes::rawValue(ocr.scheme())));
    // This emits no `activated`, so following the state does not call pickScheme() again.
    if (picker_->currentIndex() != index) picker_->setCurrentIndex(index);
    placeholder_->setText(ocr.busy() ? "识别中…" : "(未识别到文字)");
    placeholder_->setVisible(text.isEmpty());
    copyAll_->setEnabled(!text.isEmpty());
    count_->setText(QString::number(graphemes(text)) + " 字" + (ocr.edited() ? " · 已编辑" : ""));
    spinner_->setVisible(ocr.translating());
    translate_->setEnabled(!text.isEmpty() && !ocr.translating());
    // Taken from copied_, so a refresh during the tick's 1.4 seconds keeps the checkmark.
    copyIcon_->setName(copied_ ? "checkmark" : "doc.on.doc");
    rebuildTranslation();
}

// Makes a new body for each result shown, so pointers got earlier from translationText() or
// copyTranslationButton() do not survive the next rebuild. Without a result the area is just
// hidden and the old body stays in it.
void OcrPad::rebuildTranslation() {
    const auto& result = model_.ocr().translation();
    translationDivider_->setVisible(result.has_value());
    translationArea_->setVisible(result.has_value());
    if (!result) return;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    translationText_ = new QLabel;
    // Keeps a translation that contains markup from being rendered as rich text.
    translationText_->setTextFormat(Qt::PlainText);
    translationText_->setWordWrap(true);
    // A failed translation gets no copy button, and the previous one is deleted with the old body
    // below.
    copyTranslation_ = nullptr;
    if (result->ok) {
        translationText_->setText(QString::fromStdString(result->text));
        translationText_->setFont(pixelFont(13));
        translationText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(translationText_);
        copyTranslation_ = new QPushButton("复制译文");
        copyTranslation_->setFlat(true);
        copyTranslation_->setStyleSheet("QPushButton { border: none; text-align: left; }");
        zent::ZentText::setColor(copyTranslation_, zent::ZentTheme::accent());
        // The button holds its own copy of the text, so it copies what is shown next to it.
        QString copied = QString::fromStdString(result->text);
        connect(copyTranslation_, &QPushButton::clicked, this, [copied] { Pasteboard::copyText(copied); });
        column->addWidget(copyTranslation_, 0, Qt::AlignLeft);
    } else {
        translationText_->setText(QString::fromStdString("翻译失败:" + result->message.value_or("未知错误")));
        translationText_->setFont(pixelFont(12));
        // The system's orange of each appearance.
        zent::ZentText::setColor(translationText_, zent::ZentTheme::dynamic(QColor(0xFF9500), QColor(0xFF9F0A)));
        column->addWidget(translationText_);
    }
    column->addStretch(1);
    // The scroll area takes ownership of the new body and deletes the one it held.
    translationArea_->setWidget(body);
}

// Copies from the state, not the editor; both agree because each edit is passed on as it happens.
void OcrPad::copyAll() {
    Pasteboard::copyText(QString::fromStdString(model_.ocr().text()));
    copied_ = true;
    copyIcon_->setName("checkmark");
    // Each press has its own tick; whichever ends first clears the mark.
    copyTicks_.push_back(model_.timers()());
    QPointer<OcrPad> self(this);
    // Pressed at 0 and again at 1000 ms, the mark goes at 1400 ms, when the first tick ends, not
    // at 2400.
    copyTicks_.back()->start(std::chrono::milliseconds(1400), [self] {
        if (!self) return;
        self->copied_ = false;
        self->copyIcon_->setName("doc.on.doc");
    });
}

// Raises the translating flag before asking, which disables the button through refresh(). The
// callback guards the state and not the pad, so the answer is stored even if the pad has gone by
// then.
void OcrPad::startTranslation() {
    OcrState& ocr = model_.ocr();
    ocr.setTranslating(true);
    QPointer<OcrState> state(&ocr);
    model_.translate(ocr.text(), [state, generation = ocr.generation()](TranslateResult result) {
        if (!state) return;
        // A new recognition cleared the pad meanwhile: this translation is of older text.
        if (state->generation() == generation) state->setTranslation(result);
        // Cleared for a dropped answer as well, since begin() leaves the flag alone. Asked at
        // generation 3 and answered at 4, the text is discarded but the spinner still stops.
        state->setTranslating(false);
    });
}

}  // namespace screenshot
