#pragma once
// Menu items and buttons read "&" as a mnemonic marker: "R&D" would show as "RD" and make D a
// shortcut key. Every user's text bound for such a label passes through here.
#include <QString>

namespace zent {

// The label text that shows `text` exactly as it is, with no mnemonic.
QString literalLabel(const QString& text);

}  // namespace zent
