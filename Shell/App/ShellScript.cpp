/*
 * Plays a decoded list of steps from a 50 ms timer, one finished step per tick, so that the event
 * loop runs between them. load() reads and checks the whole list, start() arms the timer, and
 * tick() hands the current step to run(), whose result says whether to go on, try again at the
 * next tick or stop with a message. Cards and windows are reached through the Stage callbacks,
 * while key events go straight to a widget. A show step leaves its window in lastShown_, which
 * later type and key steps aim at.
 */
#include "ShellScript.h"

#include "VisibleTexts.h"

#include "ZentProto/RecordCodec.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace zent::shell {

std::vector<ScriptStep> ShellScript::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    auto steps = decodeJSON<std::vector<ScriptStep>>(text.str());
    static const char* known[] = {"waitText", "waitNoText", "show", "type", "key", "click", "snapshot", "dump"};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Checked for the whole list here, so a misspelt last step is reported before the first
        // one has run. Step numbers in messages count from 1, as they do in tick().
        if (std::find(std::begin(known), std::end(known), steps[i].step) == std::end(known))
            throw std::runtime_error("step " + std::to_string(i + 1) + ": unknown step \"" + steps[i].step + "\"");
        // run() takes the first combination of this sequence without looking, so an empty one has
        // to be stopped here.
        if (steps[i].step == "key" && QKeySequence::fromString(QString::fromStdString(steps[i].key)).isEmpty())
            throw std::runtime_error("step " + std::to_string(i + 1) + ": unknown key \"" + steps[i].key + "\"");
    }
    return steps;
}

ShellScript::ShellScript(std::vector<ScriptStep> steps, Stage stage, QObject* parent)
    : QObject(parent), steps_(std::move(steps)), stage_(std::move(stage)) {
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void ShellScript::start() {
    // The first step runs 50 ms after this call, not within it. The same interval is how often a
    // waiting step is tried again.
    timer_.start(50);
}

// Each path through the loop body returns, so one call makes one attempt at one step, and the
// lines after the loop run only when index_ has passed the end. Two steps that succeed at once
// take ticks 1 and 2; tick 3 stops the timer and reports the end.
void ShellScript::tick() {
    while (index_ < steps_.size()) {
        // The clock is set at a step's first attempt and left alone while it waits, so timeoutMs
        // spans all its attempts.
        if (!stepBegun_) {
            stepBegun_ = true;
            stepStarted_ = std::chrono::steady_clock::now();
        }
        const ScriptStep& step = steps_[index_];
        Result result = run(step);
        if (result == Result::waiting) return;
        if (result == Result::failed) {
            // Stopped before fail() is called, so that no later tick runs the failed step again if
            // the event loop goes on for a while.
            timer_.stop();
            std::cerr << "zent-shell: script step " << index_ + 1 << " (" << step.step << ") failed: " << why_ << "\n";
            stage_.fail(3);
            return;
        }
        ++index_;
        stepBegun_ = false;
        // Let the views react (debounces, layouts) before the next step looks at them.
        return;
    }
    timer_.stop();
    std::cerr << "zent-shell: script done\n";
}

// Looks for step.text as a case-sensitive part of any one visible text. A card or window not made
// yet, or a hidden window, counts as not showing the text, so waitNoText succeeds there at once. A
// card is not asked whether it is visible itself.
bool ShellScript::seen(const ScriptStep& step) {
    QWidget* root = stage_.find(step.module, step.window);
    if (!root || (!step.window.empty() && !root->isVisible())) return false;
    QString wanted = QString::fromStdString(step.text);
    for (const QString& text : visibleTexts(root))
        if (text.contains(wanted)) return true;
    return false;
}

ShellScript::Result ShellScript::run(const ScriptStep& step) {
    // Asked only after an attempt has come to nothing, so even a timeoutMs of 0 gives the step one
    // try.
    auto late = [&] {
        return std::chrono::steady_clock::now() - stepStarted_ > std::chrono::milliseconds(step.timeoutMs);
    };
    std::string where = step.module + (step.window.empty() ? " card" : ":" + step.window);
    if (step.step == "waitText" || step.step == "waitNoText") {
        bool wanted = step.step == "waitText";
        // One comparison serves both steps: waitText ends once the text is seen, waitNoText once
        // it is not.
        if (seen(step) == wanted) return Result::done;
        if (!late()) return Result::waiting;
        why_ = "\"" + step.text + "\" still " + (wanted ? "not " : "") + "in " + where + " after " +
               std::to_string(step.timeoutMs) + " ms";
        return Result::failed;
    }
    if (step.step == "show") {
        stage_.show(step.module, step.window);
        // show() returns nothing, so finding the window afterwards is the test of success. It is
        // made once, without waiting for timeoutMs.
        lastShown_ = stage_.find(step.module, step.window);
        if (lastShown_) return Result::done;
        why_ = "no window " + where;
        return Result::failed;
    }
    if (step.step == "type") {
        // "a" goes out as key code 65 (that of "A") with the text "a", and "你" as Key_unknown with
        // its text. The target is looked up for each character, so if one of them moves the focus,
        // the rest follow it.
        for (QChar c : QString::fromStdString(step.text)) {
            // Letters travel under their key code as a keyboard would send them; others as text only.
            int key = c.unicode() < 0x80 && c.isPrint() ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
            if (!sendKey(key, Qt::NoModifier, QString(c))) {
                why_ = "no widget to type into";
                return Result::failed;
            }
        }
        return Result::done;
    }
    if (step.step == "key") {
        // "Ctrl+Return" becomes the key Return with the control modifier. Only the first
        // combination of a longer sequence is sent, and the event carries no text.
        QKeyCombination combination = QKeySequence::fromString(QString::fromStdString(step.key))[0];
        if (sendKey(combination.key(), combination.keyboardModifiers(), QString())) return Result::done;
        why_ = "no widget to send the key to";
        return Result::failed;
    }
    if (step.step == "click") {
        // A button as the mouse presses it: found by its text on the card or in the window.
        QWidget* root = stage_.find(step.module, step.window);
        // isVisibleTo(root) asks whether the button would show if root did, so a button on a card
        // in a hidden panel can still be found. The first match in child order is clicked.
        if (root)
            for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
                if (button->text() == QString::fromStdString(step.text) && button->isVisibleTo(root)) {
                    button->click();
                    return Result::done;
                }
        if (!late()) return Result::waiting;
        why_ = "no button \"" + step.text + "\" in " + where;
        return Result::failed;
    }
    if (step.step == "snapshot") {
        QWidget* target = stage_.find(step.module, step.window);
        // grab() renders the widget itself rather than the screen, so the target need not be on
        // screen. There is one attempt, and timeoutMs plays no part.
        if (target && target->grab().save(QString::fromStdString(step.file), "PNG")) return Result::done;
        why_ = target ? "cannot write " + step.file : "nothing to render for " + where;
        return Result::failed;
    }
    if (step.step == "dump") {
        stage_.dump(step.file);
        return Result::done;
    }
    why_ = "unknown step";
    return Result::failed;
}

// Falls back to the application's focus widget when nothing has been shown yet, or when that
// window is hidden or destroyed; the QPointer turns null in the last case.
QWidget* ShellScript::keyTarget() const {
    // The window the script showed last is the one it means, whether or not the X server has
    // given it the focus yet.
    if (lastShown_ && lastShown_->isVisible()) return lastShown_->focusWidget() ? lastShown_->focusWidget() : lastShown_.data();
    return QApplication::focusWidget();
}

bool ShellScript::sendKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QWidget* target = keyTarget();
    if (!target) return false;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    // sendEvent() delivers before it returns and does not take ownership, so the event can live on
    // the stack. postEvent() would need one from the heap.
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
    return true;
}

}  // namespace zent::shell
