/*
 * Holds the bindings and the user's choices in two vectors of equal length, where a binding's
 * index is also its grab id. Setting, restoring, resuming and changing the desktop's side all go
 * through bind, which releases the old grab, parses the text, looks for a clash on the board and
 * then asks for the key. A side that answers late reports through refuse instead.
 */
#include "HotkeyBoard.h"

#include "HotkeyChord.h"

#include <iostream>
#include <utility>

namespace zent::shell {

QString HotkeyBinding::keyText() const {
    return chord ? HotkeyChord::text(*chord) : QString();
}

void HotkeyBoard::add(std::string module, QString moduleName, std::string action, QString label, std::string defaultKey) {
    bindings_.push_back({std::move(module), std::move(moduleName), std::move(action), std::move(label), std::move(defaultKey),
                         std::nullopt, std::nullopt, std::nullopt});
    // Grows together with bindings_, as the other methods use one index for both.
    choices_.emplace_back();
}

void HotkeyBoard::bindAll(const JSONValue& chosen) {
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
        const JSONValue* choice = chosen.get(key(bindings_[i]));
        // An empty string is a choice too and means no key, while a missing or non-string entry
        // leaves the default in force.
        if (choice && choice->stringValue()) choices_[i] = *choice->stringValue();
        bind(i, choices_[i].value_or(bindings_[i].defaultKey));
    }
}

void HotkeyBoard::suspendGrabs() {
    if (suspended_) return;
    suspended_ = true;
    // Chords and problems stay, so the settings still show them. Ids that hold no grab are
    // released as well, so release has to accept those.
    if (grabs_)
        for (std::size_t i = 0; i < bindings_.size(); ++i) grabs_->release(static_cast<int>(i));
}

void HotkeyBoard::resumeGrabs() {
    if (!suspended_) return;
    // Cleared before binding, or bind would let each key go again right after grabbing it.
    suspended_ = false;
    // Bound afresh: another program may have taken a key in the meantime.
    for (std::size_t i = 0; i < bindings_.size(); ++i) bind(i, choices_[i].value_or(bindings_[i].defaultKey));
}

// The old side must release its keys before the exchange, because afterwards bind only reaches the
// new one. With no new side, no key works and the bindings show a problem.
std::optional<HotkeyBoard::Grabs> HotkeyBoard::useGrabs(std::optional<Grabs> grabs) {
    if (grabs_)
        for (std::size_t i = 0; i < bindings_.size(); ++i) grabs_->release(static_cast<int>(i));
    std::optional<Grabs> before = std::exchange(grabs_, std::move(grabs));
    for (std::size_t i = 0; i < bindings_.size(); ++i) bind(i, choices_[i].value_or(bindings_[i].defaultKey));
    return before;
}

void HotkeyBoard::refuse(const std::map<std::size_t, QString>& why) {
    for (const auto& [index, problem] : why) {
        HotkeyBinding& binding = bindings_.at(index);
        // Skips a binding whose key was cleared since the request, and a reason already shown, so
        // it is not logged twice.
        if (!binding.chord || binding.problem == problem) continue;
        binding.problem = problem;
        logProblem(binding, binding.keyText().toStdString());
    }
    if (!why.empty() && desktopChanged_) desktopChanged_();
}

// Replaces the whole set: a binding missing from the map loses the trigger it had.
void HotkeyBoard::setDesktopTriggers(const std::map<std::string, QString>& triggers) {
    for (HotkeyBinding& binding : bindings_) {
        auto it = triggers.find(key(binding));
        binding.desktopTrigger = it == triggers.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    if (desktopChanged_) desktopChanged_();
}

// An index out of range throws before anything changes. The text is kept as the user's choice even
// if it cannot be parsed or grabbed. The returned reference holds until add grows the vector.
const HotkeyBinding& HotkeyBoard::rebind(std::size_t index, const std::string& keyText) {
    choices_.at(index) = keyText;
    bind(index, keyText);
    return bindings_[index];
}

const HotkeyBinding& HotkeyBoard::restoreDefault(std::size_t index) {
    // Removing the choice, instead of storing the default's text, keeps it out of chosen, so a
    // later change of the default takes effect.
    choices_.at(index).reset();
    bind(index, bindings_[index].defaultKey);
    return bindings_[index];
}

JSONValue HotkeyBoard::chosen() const {
    JSONObject out;
    for (std::size_t i = 0; i < bindings_.size(); ++i)
        if (choices_[i]) out.set(key(bindings_[i]), *choices_[i]);
    return JSONValue(std::move(out));
}

std::optional<std::size_t> HotkeyBoard::find(const std::string& module, const std::string& action) const {
    for (std::size_t i = 0; i < bindings_.size(); ++i)
        if (bindings_[i].module == module && bindings_[i].action == action) return i;
    return std::nullopt;
}

std::optional<std::string> HotkeyBoard::unknownAction(const std::string& module, const std::string& action) const {
    if (find(module, action)) return std::nullopt;
    std::string known;
    for (const HotkeyBinding& binding : bindings_) known += (known.empty() ? "" : ", ") + key(binding);
    return "no action \"" + module + "/" + action + "\" here; " +
           (known.empty() ? std::string("no module here has actions") : "the actions are: " + known);
}

// Bindings with a problem do not count as holders. When two share a chord, the one bound first
// keeps it and only the other is marked.
std::optional<std::size_t> HotkeyBoard::holderOf(QKeyCombination chord, std::size_t except) const {
    for (std::size_t i = 0; i < bindings_.size(); ++i)
        if (i != except && bindings_[i].chord == chord && !bindings_[i].problem) return i;
    return std::nullopt;
}

void HotkeyBoard::bind(std::size_t index, const std::string& keyText) {
    HotkeyBinding& binding = bindings_[index];
    // Released first, so the binding does not collide with its own earlier grab.
    if (grabs_) grabs_->release(static_cast<int>(index));
    const std::optional<QKeyCombination> oldChord = binding.chord;
    const std::optional<QString> oldProblem = binding.problem;
    binding.chord.reset();
    binding.problem.reset();
    try {
        // Empty text yields neither chord nor problem, which is how a binding without a key looks.
        binding.chord = HotkeyChord::parse(keyText);
    } catch (const std::exception&) {
        binding.problem = QStringLiteral("无法识别的按键「%1」").arg(QString::fromStdString(keyText));
    }
    if (binding.chord) {
        // Checked before the desktop is asked, so the message can name the binding that holds the
        // key.
        if (auto holder = holderOf(*binding.chord, index)) {
            const HotkeyBinding& other = bindings_[*holder];
            binding.problem = QStringLiteral("与「%1 · %2」重复").arg(other.moduleName, other.label);
        } else if (!grabs_) {
            binding.problem = QStringLiteral("此桌面不支持全局快捷键");
        } else {
            binding.problem = grabs_->grab(static_cast<int>(index), *binding.chord);
            // While suspended the grab only tells whether the key is free.
            if (suspended_ && !binding.problem) grabs_->release(static_cast<int>(index));
        }
    }
    // Once per change: resuming after each edit binds every key again.
    if (binding.problem && (binding.problem != oldProblem || binding.chord != oldChord)) logProblem(binding, keyText);
}

// The binding must have a problem, as it is dereferenced here. Text that could not be parsed left
// no chord, so it is logged as typed.
void HotkeyBoard::logProblem(const HotkeyBinding& binding, const std::string& keyText) const {
    std::cerr << "zent-shell: hotkey " << binding.module << "/" << binding.action << " "
              << (binding.chord ? binding.keyText().toStdString() : keyText) << ": " << binding.problem->toStdString() << "\n";
}

}  // namespace zent::shell
