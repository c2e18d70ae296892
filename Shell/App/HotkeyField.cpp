#include "HotkeyField.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

namespace zent::shell {
namespace {

// Qt sets the field's placeholder again from its own English text each time the key changes,
// so the Chinese text has to come through Qt's translation lookup.
class HotkeyFieldTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        if (qstrcmp(context, "QKeySequenceEdit") == 0 && qstrcmp(sourceText, "Press shortcut") == 0)
            return QStringLiteral("按下快捷键");
        return {};
    }
};

void installTexts() {
    // Owned by the application, so it goes with it (and a later application gets its own).
    static QPointer<HotkeyFieldTexts> installed;
    if (installed || !QCoreApplication::instance()) return;
    installed = new HotkeyFieldTexts(QCoreApplication::instance());
    QCoreApplication::installTranslator(installed);
}

}  // namespace

HotkeyField::HotkeyField(Hooks hooks, QWidget* parent) : QKeySequenceEdit(parent), hooks_(std::move(hooks)) {
    installTexts();
    // The constructor above set the placeholder before the texts were there.
    clear();
}

void HotkeyField::focusInEvent(QFocusEvent* event) {
    QKeySequenceEdit::focusInEvent(event);
    if (hooks_.editingStarted) hooks_.editingStarted();
}

void HotkeyField::focusOutEvent(QFocusEvent* event) {
    // Qt finishes the recording here: what was typed is taken before the keys are grabbed again.
    QKeySequenceEdit::focusOutEvent(event);
    if (hooks_.editingEnded) hooks_.editingEnded();
}

}  // namespace zent::shell
