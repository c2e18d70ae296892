/*
 * Shows the selected entry by throwing its widgets away and building them anew on each model
 * signal, so nothing is patched in place. rebuild() empties the layout, picks text, image or file
 * content by the detail's kind and puts a footer below. An image takes two passes: imageContent()
 * shows a spinner and calls loadImage(), a pool thread decodes, then the GUI thread stores the
 * result and rebuilds. `big_`, `bigPath_` and `bigFailed_` describe one finished load and must
 * change together; `loadingPath_` names the load under way.
 */
#include "PreviewPane.h"

#include "ClipImages.h"
#include "ClipModel.h"
#include "ClipStyle.h"

#include "ZentKit/Theme/ZentPlaceholder.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QThreadPool>
#include <QVBoxLayout>

namespace clipboard {
namespace {

using zent::ZentTheme;

// An image fitted into whatever room it gets, aspect kept.
class FittedImage : public QWidget {
public:
    explicit FittedImage(QImage image) : image_(std::move(image)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setObjectName("preview-image");
    }
    // Fits the image into 400 by 300, enlarging small ones as well: 1600 by 400 asks for 400 by
    // 100.
    QSize sizeHint() const override { return image_.size().scaled(400, 300, Qt::KeepAspectRatio); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        // Small images are not enlarged. In a 400 by 400 widget a 100 by 50 image would first fit
        // to 400 by 200, so it goes back to 100 by 50. The aspect is kept, so comparing widths is
        // enough.
        if (fitted.width() > image_.width()) fitted = image_.size();
        QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height());
        painter.drawImage(target, image_);
    }

private:
    QImage image_;
};

// The view comes back without a parent; the caller has to put it in a layout, which gives it one.
// The text is set as plain text, so markup in a copied entry is shown as typed.
QPlainTextEdit* readOnlyText(const QString& text, double px) {
    auto* view = new QPlainTextEdit(text);
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setFrameShape(QFrame::NoFrame);
    view->setFont(zent::ZentText::font(px));
    view->setFocusPolicy(Qt::NoFocus);  // the search field keeps the keyboard
    QPalette palette = view->palette();
    // The clear base colour and the unfilled viewport together let the pane's own background
    // through.
    palette.setColor(QPalette::Base, Qt::transparent);
    view->setPalette(palette);
    view->viewport()->setAutoFillBackground(false);
    return view;
}

}  // namespace

// Four signals lead to the same rebuild, and `this` as context ends the connections with the pane.
// The direct call at the end is needed because the model may already hold a detail that no later
// signal would announce.
PreviewPane::PreviewPane(ClipModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(12, 12, 12, 12);
    layout_->setSpacing(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(&model_, &ClipModel::detailChanged, this, [this] { rebuild(); });
    connect(&model_, &ClipModel::selChanged, this, [this] { rebuild(); });
    connect(&model_.history(), &ClipList::entriesChanged, this, [this] { rebuild(); });
    connect(&model_, &ClipModel::zoomChanged, this, [this] { rebuild(); });
    rebuild();
}

// Reads the same fields as imageContent() chooses by, so a change to the conditions there has to
// be made here too. A detail without a path counts as loading.
PreviewPane::ImageState PreviewPane::imageState() const {
    const auto& detail = model_.detail();
    if (!detail || detail->kind != "image" || !content_) return ImageState::none;
    if (!detail->path || bigPath_ != *detail->path) return ImageState::loading;
    return bigFailed_ ? ImageState::failed : ImageState::shown;
}

void PreviewPane::rebuild() {
    // Taking an item out of the layout leaves its widget a child of the pane, so both are deleted
    // here. The widgets go at once and not through deleteLater(), so a rebuild must not be started
    // from inside an event handler of one of them.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The old content has just been deleted. The pointer has to be cleared before the early return
    // below, or content() and imageState() would work with a dangling one.
    content_ = nullptr;
    const auto& detail = model_.detail();
    auto selected = model_.selected();
    // The previous entry's detail is never shown under a newly selected row.
    if (!detail || !selected || detail->id != selected->id) return;
    // Kinds other than "image" and "files" are shown as text.
    if (detail->kind == "image")
        content_ = imageContent();
    else if (detail->kind == "files")
        content_ = filesContent();
    else
        content_ = textContent();
    // Only the content has a stretch factor, so it takes the spare height while the divider and
    // footer keep their own.
    layout_->addWidget(content_, 1);
    layout_->addWidget(ClipStyle::divider(Qt::Horizontal, 0.4));
    layout_->addWidget(footer());
}

// Like the other builders it dereferences the detail unchecked, so it may run only after rebuild()
// has found one.
QWidget* PreviewPane::textContent() {
    const auto& detail = *model_.detail();
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(readOnlyText(QString::fromStdString(detail.text.value_or("")), 13), 1);
    // `chars` is compared with the cut, not with the length of the text shown; an entry of exactly
    // `textCut` characters gets no note.
    if (detail.chars > static_cast<std::int64_t>(ClipDetail::textCut)) {
        auto* note = zent::ZentText::plainLabel(QStringLiteral("……(预览只显示前 2 万字,粘贴为全文)"), zent::ZentText::font(11));
        note->setObjectName("cut-note");
        zent::ZentText::setColor(note, ZentTheme::text2());
        column->addWidget(note);
    }
    return box;
}

// Picks picture, failure mark or spinner. The path is compared first because `big_` may still hold
// another entry's image.
QWidget* PreviewPane::imageContent() {
    const auto& detail = *model_.detail();
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (detail.path && bigPath_ == *detail.path && !bigFailed_) {
        column->addWidget(new FittedImage(big_), 1);
    } else if (detail.path && bigPath_ == *detail.path) {
        // An unreadable file would otherwise leave the spinner turning for ever.
        column->addWidget(new zent::ZentPlaceholder(QStringLiteral("图片无法显示"), "photo"), 1, Qt::AlignCenter);
    } else {
        auto* spinner = new QProgressBar;
        spinner->setObjectName("preview-loading");
        // An equal minimum and maximum turns the bar into a busy indicator with no percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(60, 6);
        column->addWidget(spinner, 1, Qt::AlignCenter);
        if (detail.path) loadImage(*detail.path);
    }
    if (detail.ocrText && !detail.ocrText->empty()) {
        auto* ocr = readOnlyText(QString::fromStdString(*detail.ocrText), 11);
        ocr->setObjectName("ocr-text");
        // The recognised text gets less height while zoomed, leaving more to the picture; this is
        // why zoomChanged leads to a rebuild.
        ocr->setMaximumHeight(model_.zoom() ? 70 : 110);
        column->addWidget(ocr);
    }
    return box;
}

// Each rebuild that still shows the spinner comes here again, so a path already being read is
// skipped.
void PreviewPane::loadImage(const std::string& path) {
    if (loadingPath_ == path) return;
    loadingPath_ = path;
    // The worker only carries this pointer along and never follows it. It turns null when the pane
    // is destroyed.
    QPointer<PreviewPane> self(this);
    QThreadPool::globalInstance()->start([self, path] {
        QImage image = ClipImages::downscaled(path, ClipImages::previewSide);
        // Posted to the application object because the pane may be gone by then. The check and the
        // use of `self` both happen on the GUI thread, where widgets are destroyed, so the pane
        // can't vanish between them.
        QMetaObject::invokeMethod(qApp, [self, path, image] {
            if (!self) return;
            // The fields are set before rebuild(), which reads them. `loadingPath_` is emptied
            // first so that the rebuild can start a load for an entry selected meanwhile. A failed
            // read stores its path too; otherwise the rebuild would show the spinner and read the
            // same file again, round and round.
            self->loadingPath_.clear();
            self->big_ = image;
            self->bigPath_ = path;
            self->bigFailed_ = image.isNull();
            self->rebuild();
        }, Qt::QueuedConnection);
    });
}

// The detail's text holds one path per line; blank lines give no row. Each rebuild looks at the
// disk again, so the mark for a missing file is as fresh as the last rebuild.
QWidget* PreviewPane::filesContent() {
    const auto& detail = *model_.detail();
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QFileIconProvider icons;
    for (const QString& line : QString::fromStdString(detail.text.value_or("")).split('\n', Qt::SkipEmptyParts)) {
        auto* row = new QWidget;
        row->setObjectName("file-row");
        auto* across = new QHBoxLayout(row);
        across->setContentsMargins(0, 0, 0, 0);
        across->setSpacing(8);
        QFileInfo info(line);
        auto* icon = new QLabel;
        icon->setPixmap(icons.icon(info).pixmap(28, 28));
        icon->setFixedSize(28, 28);
        across->addWidget(icon);
        auto* names = new QVBoxLayout;
        names->setSpacing(1);
        names->addWidget(zent::ZentText::plainLabel(info.fileName(), zent::ZentText::font(12.5)));
        auto* full = zent::ZentText::plainLabel(line, zent::ZentText::font(10));
        full->setObjectName("file-path");
        // The width hint is ignored so that a long path can't force the pane wider. The text is
        // cut in the middle at 360 pixels, which keeps both the start and the file name, and the
        // tooltip has the whole path.
        full->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        full->setText(full->fontMetrics().elidedText(line, Qt::ElideMiddle, 360));
        full->setToolTip(line);
        zent::ZentText::setColor(full, ZentTheme::text2());
        names->addWidget(full);
        across->addLayout(names, 1);
        if (!info.exists()) {
            auto* gone = zent::ZentText::plainLabel(QStringLiteral("已不存在"), zent::ZentText::font(10));
            gone->setObjectName("file-gone");
            zent::ZentText::setColor(gone, ClipStyle::orange());
            across->addWidget(gone);
        }
        column->addWidget(row);
    }
    // Takes the height left over, so that a few rows stay at the top and don't spread out.
    column->addStretch(1);
    scroll->setWidget(list);
    return scroll;
}

// The age is worked out once, when the footer is built, and moves on only with the next rebuild.
QWidget* PreviewPane::footer() {
    const auto& detail = *model_.detail();
    auto* line = new QWidget;
    line->setObjectName("preview-footer");
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    zent::ZentText::setColor(line, ZentTheme::text2());
    auto add = [&](const QString& text, const char* name) {
        auto* label = zent::ZentText::plainLabel(text, zent::ZentText::font(10.5));
        label->setObjectName(name);
        row->addWidget(label);
    };
    if (detail.source) add(QStringLiteral("来自 ") + QString::fromStdString(*detail.source), "footer-source");
    add(QString::fromStdString(ago(detail.ts, model_.clock().nowMs())), "footer-time");
    row->addStretch(1);
    if (detail.kind == "text") add(QString::number(detail.chars) + QStringLiteral(" 字"), "footer-chars");
    return line;
}

}  // namespace clipboard
