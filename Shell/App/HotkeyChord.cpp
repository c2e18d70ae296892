/*
 * Translates hotkeys between written text, Qt's key combination and the keysym with modifier mask
 * that X11 uses. Text from manifests and users enters through parse, and the resulting chord can
 * be shown with text or converted with x11. Bad text is an exception, whereas a chord X11 has no
 * mapping for here is an empty result.
 */
#include "HotkeyChord.h"

#include <QKeySequence>
#include <QStringList>

#include <X11/X.h>
#include <X11/keysym.h>

#include <stdexcept>

namespace zent::shell {

// Blank text means no key and gives nullopt; text that cannot be read throws
// std::invalid_argument. For example, "cmd+shift+v" gives Meta and Shift with Key_V.
std::optional<QKeyCombination> HotkeyChord::parse(const std::string& text) {
    QString trimmed = QString::fromStdString(text).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    Qt::KeyboardModifiers modifiers;
    QStringList parts = trimmed.split('+');
    // A trailing "+" is the plus key itself, as in "ctrl++".
    if (trimmed.endsWith("++")) {
        // "ctrl++" splits into "ctrl" and two empty parts; dropping one and filling the other
        // leaves "ctrl" and "+".
        parts.removeLast();
        parts.last() = "+";
    }
    // The key has to come last: in "v+ctrl" the "v" is read as a modifier and throws.
    QString key = parts.takeLast().trimmed();
    for (const QString& part : parts) {
        QString name = part.trimmed().toLower();
        // A manifest's "cmd" is the Mac's command key; the key in its place for global hotkeys
        // here is Super, which programs leave alone (Ctrl+Shift+V is the terminals' paste).
        if (name == "ctrl" || name == "control")
            modifiers |= Qt::ControlModifier;
        else if (name == "shift")
            modifiers |= Qt::ShiftModifier;
        else if (name == "alt" || name == "opt" || name == "option")
            modifiers |= Qt::AltModifier;
        else if (name == "cmd" || name == "command" || name == "super" || name == "meta" || name == "win")
            modifiers |= Qt::MetaModifier;
        else
            throw std::invalid_argument("unknown modifier \"" + part.toStdString() + "\" in \"" + text + "\"");
    }
    // Brings the key to the spelling of Qt's names, so "f5" becomes "F5" and "RETURN" becomes
    // "Return".
    if (key.size() == 1) key = key.toUpper();
    else if (!key.isEmpty()) key = key.left(1).toUpper() + key.mid(1).toLower();
    QKeySequence sequence = QKeySequence::fromString(key, QKeySequence::PortableText);
    // The count is tested before sequence[0] is read. A modifier alone is rejected, because a
    // chord needs a key besides those held.
    if (key.isEmpty() || sequence.count() != 1 || sequence[0].keyboardModifiers() != Qt::NoModifier ||
        sequence[0].key() == Qt::Key_unknown || sequence[0].key() == Qt::Key_Shift ||
        sequence[0].key() == Qt::Key_Control || sequence[0].key() == Qt::Key_Alt || sequence[0].key() == Qt::Key_Meta)
        throw std::invalid_argument("no key in \"" + text + "\"");
    return QKeyCombination(modifiers, sequence[0].key());
}

// Portable names do not depend on the language of the interface.
QString HotkeyChord::text(QKeyCombination chord) {
    return QKeySequence(chord).toString(QKeySequence::PortableText);
}

std::optional<X11Chord> HotkeyChord::x11(QKeyCombination chord) {
    X11Chord out;
    Qt::KeyboardModifiers modifiers = chord.keyboardModifiers();
    if (modifiers & Qt::ShiftModifier) out.modifiers |= ShiftMask;
    if (modifiers & Qt::ControlModifier) out.modifiers |= ControlMask;
    // Alt is taken as Mod1 and Super as Mod4, their usual places in an X keyboard map.
    if (modifiers & Qt::AltModifier) out.modifiers |= Mod1Mask;
    if (modifiers & Qt::MetaModifier) out.modifiers |= Mod4Mask;
    int key = chord.key();
    // Qt numbers letters by their capitals, while the keysym wanted is the unshifted one: Key_V is
    // 21 after Key_A, and XK_a + 21 is XK_v. Shift travels only in the mask.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) out.keysym = XK_a + (key - Qt::Key_A);
    else if (key >= 0x20 && key <= 0x7e) out.keysym = static_cast<std::uint32_t>(key);  // Latin-1 keys share their codes
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F24) out.keysym = XK_F1 + (key - Qt::Key_F1);
    else {
        // These keys have no common offset between Qt and X11, so each is mapped by hand. Return
        // is the main key and Enter the keypad's, with different keysyms.
        switch (key) {
        case Qt::Key_Return: out.keysym = XK_Return; break;
        case Qt::Key_Enter: out.keysym = XK_KP_Enter; break;
        case Qt::Key_Escape: out.keysym = XK_Escape; break;
        case Qt::Key_Tab: out.keysym = XK_Tab; break;
        case Qt::Key_Backspace: out.keysym = XK_BackSpace; break;
        case Qt::Key_Delete: out.keysym = XK_Delete; break;
        case Qt::Key_Insert: out.keysym = XK_Insert; break;
        case Qt::Key_Home: out.keysym = XK_Home; break;
        case Qt::Key_End: out.keysym = XK_End; break;
        case Qt::Key_PageUp: out.keysym = XK_Prior; break;
        case Qt::Key_PageDown: out.keysym = XK_Next; break;
        case Qt::Key_Left: out.keysym = XK_Left; break;
        case Qt::Key_Right: out.keysym = XK_Right; break;
        case Qt::Key_Up: out.keysym = XK_Up; break;
        case Qt::Key_Down: out.keysym = XK_Down; break;
        case Qt::Key_Print: out.keysym = XK_Print; break;
        case Qt::Key_Pause: out.keysym = XK_Pause; break;
        default: return std::nullopt;
        }
    }
    return out;
}

}  // namespace zent::shell
