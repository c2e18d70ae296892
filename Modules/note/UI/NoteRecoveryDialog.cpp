/*
 * Builds a question box that lives on its own: it is shown without waiting, hands the clicked
 * button to the callback as one of three choices, and deletes itself on closing.
 */
#include "NoteRecoveryDialog.h"

#include "NoteStrings.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace note {

void askToRestore(const RecoveredNote& note, std::function<void(RecoveryChoice)> answer) {
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("悬浮笔记"),
                                QStringLiteral("上次退出时,笔记「%1」有未能保存的文字,已存在恢复文件里。要恢复到笔记窗口吗?")
                                    .arg(lastComponent(qs(note.path))));
    // Without this, Qt guesses the format, and a note name containing tags could be rendered as
    // rich text.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    QPushButton* restore = box->addButton(QStringLiteral("恢复"), QMessageBox::AcceptRole);
    QPushButton* discard = box->addButton(QStringLiteral("丢弃"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("以后再说"), QMessageBox::RejectRole);
    box->setDefaultButton(restore);
    // The buttons are told apart by pointer, and the box as context ends the connection with it.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [answer, restore, discard](QAbstractButton* clicked) {
        answer(clicked == restore ? RecoveryChoice::restore : clicked == discard ? RecoveryChoice::discard : RecoveryChoice::later);
    });
    box->show();
}

}  // namespace note
