#include "VisibleTexts.h"

#include <QLabel>
#include <QTextDocumentFragment>

namespace zent::shell {

QStringList visibleTexts(const QWidget* root) {
    QStringList texts;
    if (!root) return texts;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty()) continue;
        // A rich-text label is read as its plain text, so that checks never match markup.
        bool rich = label->textFormat() == Qt::RichText ||
                    (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        texts << (rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text());
    }
    return texts;
}

}  // namespace zent::shell
