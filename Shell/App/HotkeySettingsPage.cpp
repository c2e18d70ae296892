#include "HotkeySettingsPage.h"

#include "HotkeyCommand.h"
#include "HotkeyField.h"

#include "ZentKit/Theme/ZentSmallButton.h"
#include "ZentKit/Theme/ZentText.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace zent::shell {
namespace {

QLabel* plain(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

HotkeySettingsPage::HotkeySettingsPage(HotkeyBoard& board, QString desktopNote, std::function<void()> changed,
                                       QString program, QWidget* parent)
    : QWidget(parent), board_(board), changed_(std::move(changed)) {
    setObjectName("hotkey-settings");
    auto* page = new QVBoxLayout(this);
    auto* title = plain(QStringLiteral("快捷键"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    page->addWidget(title);
    if (!desktopNote.isEmpty()) {
        auto* note = plain(desktopNote);
        note->setObjectName("hotkey-desktop-note");
        note->setWordWrap(true);
        page->addWidget(note);
    }
    auto* commandsNote =
        plain(QStringLiteral("每个动作下方是它的命令:也可以在桌面自己的快捷键设置里把按键绑定到这条命令。"));
    commandsNote->setWordWrap(true);
    page->addWidget(commandsNote);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    const auto& bindings = board_.bindings();
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        int line = static_cast<int>(2 * i);
        grid->addWidget(plain(bindings[i].moduleName), line, 0);
        grid->addWidget(plain(bindings[i].label), line, 1);
        // While a field has the focus the shell lets go of its keys, so that the key pressed is
        // recorded here instead of running its action.
        auto* editor = new HotkeyField({[this] { board_.suspendGrabs(); },
                                        [this] {
                                            board_.resumeGrabs();
                                            refresh();
                                        }});
        editor->setObjectName(QString::fromStdString("hotkey-" + bindings[i].module + "-" + bindings[i].action));
        connect(editor, &QKeySequenceEdit::editingFinished, this, [this, i] { typed(i); });
        grid->addWidget(editor, line, 2);
        grid->addWidget(new ZentSmallButton(QStringLiteral("清除"), [this, i] { choose(i, QString()); }), line, 3);
        auto* reset = new ZentSmallButton(QStringLiteral("恢复默认"), [this, i] {
            board_.restoreDefault(i);
            refresh();
            if (changed_) changed_();
        });
        grid->addWidget(reset, line, 4);
        auto* status = plain(QString());
        status->setWordWrap(true);
        // Long reasons wrap; the short states never break in two.
        status->setMinimumWidth(status->fontMetrics().horizontalAdvance(QStringLiteral("未设置")) + 2);
        grid->addWidget(status, line, 5);
        auto* command = plain(HotkeyCommand::line(program, bindings[i].module, bindings[i].action));
        command->setObjectName(
            QString::fromStdString("hotkey-command-" + bindings[i].module + "-" + bindings[i].action));
        command->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        ZentText::setColor(command, ZentTheme::text2());
        auto* commandRow = new QHBoxLayout;
        commandRow->addWidget(command, 1);
        commandRow->addWidget(new ZentSmallButton(
            QStringLiteral("复制命令"), [command] { QGuiApplication::clipboard()->setText(command->text()); }));
        grid->addLayout(commandRow, line + 1, 0, 1, 6);
        rows_.push_back({editor, status, command});
    }
    grid->setColumnStretch(5, 1);
    page->addLayout(grid);
    page->addStretch(1);
    refresh();
    // The desktop may answer after the page is up, and again whenever the user asks it.
    board_.onDesktopTriggers([page = QPointer<HotkeySettingsPage>(this)] {
        if (page) page->refresh();
    });
    board_.askDesktop();
}

void HotkeySettingsPage::typed(std::size_t index) {
    // One chord per hotkey: the first the user typed.
    QKeySequence sequence = rows_[index].editor->keySequence();
    const HotkeyBinding& binding = board_.bindings()[index];
    // A modifier pressed and let go alone records nothing: that never clears a key ("清除" does).
    // Nor is a key stored that is already the one in force: the field only lost the focus.
    if (sequence.isEmpty() || (binding.chord && sequence[0] == *binding.chord)) {
        refresh();
        return;
    }
    choose(index, QKeySequence(sequence[0]).toString(QKeySequence::PortableText));
}

void HotkeySettingsPage::choose(std::size_t index, const QString& keyText) {
    board_.rebind(index, keyText.toStdString());
    refresh();
    if (changed_) changed_();
}

void HotkeySettingsPage::refresh() {
    const auto& bindings = board_.bindings();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const HotkeyBinding& binding = bindings[i];
        QSignalBlocker quiet(rows_[i].editor);
        rows_[i].editor->setKeySequence(binding.chord ? QKeySequence(*binding.chord) : QKeySequence());
        QLabel* status = rows_[i].status;
        if (binding.desktopTrigger) {
            // The desktop has the last word on the keys: what it bound is what works.
            status->setText(binding.desktopTrigger->isEmpty() ? QStringLiteral("桌面尚未分配按键")
                                                              : QStringLiteral("桌面绑定:") + *binding.desktopTrigger);
            ZentText::setColor(status, ZentTheme::text2());
        } else if (binding.problem) {
            status->setText(binding.keyText().isEmpty() ? *binding.problem : binding.keyText() + ":" + *binding.problem);
            ZentText::setColor(status, ZentTheme::bad());
        } else {
            status->setText(binding.chord ? QStringLiteral("可用") : QStringLiteral("未设置"));
            ZentText::setColor(status, ZentTheme::text2());
        }
    }
}

}  // namespace zent::shell
