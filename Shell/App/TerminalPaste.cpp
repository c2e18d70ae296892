/*
 * Matches a window class against exact names and a few looser patterns, the Shift+Insert group
 * first, and falls back to Ctrl+V.
 */
#include "TerminalPaste.h"

#include <QStringList>

namespace zent::shell {

PasteKeys pasteKeysFor(const QString& windowClass) {
    // Lowered once here, so the entries of both lists must be in lower case to match.
    const QString name = windowClass.toLower();
    // X toolkit terminals: Shift+Insert is their paste, from the primary selection.
    static const QStringList primaryPasters = {"xterm", "uxterm", "kterm", "urxvt", "rxvt", "aterm", "eterm", "mlterm", "st"};
    // The dash matters: "st-256color" counts as st, while "steam" goes on to Ctrl+V.
    if (primaryPasters.contains(name) || name.startsWith(QLatin1String("st-")) || name.startsWith(QLatin1String("rxvt-")))
        return PasteKeys::shiftInsert;
    static const QStringList clipboardPasters = {
        "alacritty",      "kitty",           "foot",           "footclient",        "org.wezfurlong.wezterm",
        "wezterm",        "gnome-terminal",  "gnome-terminal-server", "konsole",   "xfce4-terminal",
        "tilix",          "terminator",      "lxterminal",     "mate-terminal",     "qterminal",
        "terminology",    "sakura",          "guake",          "tilda",             "yakuake",
        "kgx",            "org.gnome.console", "com.mitchellh.ghostty", "ghostty", "org.gnome.ptyxis",
        "cool-retro-term", "deepin-terminal", "com.raggesilver.blackbox", "contour"};
    // The substring catches terminals not listed, such as "MyTerminal"; the list is needed for
    // names without that word.
    if (clipboardPasters.contains(name) || name.contains(QLatin1String("terminal"))) return PasteKeys::controlShiftV;
    return PasteKeys::controlV;
}

}  // namespace zent::shell
