/*
 * Splits MODULE/ACTION text into a checked pair, and joins such a pair into a command line that a
 * POSIX shell reads as three words. The parser throws rather than return half a result. The
 * program is passed in by the caller, and thisProgram supplies a name or path for it.
 */
#include "HotkeyCommand.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <stdexcept>

namespace zent::shell {
namespace {

bool plainWord(const QString& word) {
    for (QChar c : word)
        if (!(c.isLetterOrNumber() || QStringLiteral("/._-+:@%=,").contains(c)) || c.unicode() > 0x7e) return false;
    return !word.isEmpty();
}

// A single quote cannot stand inside single quotes, so it closes them, adds an escaped one and
// reopens: it's becomes 'it'\''s'. An empty word becomes ''.
QString quoted(const QString& word) {
    if (plainWord(word)) return word;
    QString inner = word;
    inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

bool plainId(const std::string& id) {
    if (id.empty()) return false;
    for (char c : id)
        if (c == '/' || c == ' ' || static_cast<unsigned char>(c) < 0x21 || c == 0x7f) return false;
    return true;
}

}  // namespace

std::pair<std::string, std::string> HotkeyCommand::parseAction(const std::string& text) {
    std::size_t slash = text.find('/');
    if (slash != std::string::npos) {
        // The first slash splits, so a/b/c gives a and b/c, and plainId refuses the latter.
        std::string module = text.substr(0, slash), action = text.substr(slash + 1);
        if (plainId(module) && plainId(action)) return {module, action};
    }
    throw std::invalid_argument("\"" + text + "\" is not MODULE/ACTION (such as clipboard/toggleHistory)");
}

QString HotkeyCommand::line(const QString& program, const std::string& module, const std::string& action) {
    return QStringList{quoted(program), QStringLiteral("--action"),
                       quoted(QString::fromStdString(module + "/" + action))}
        .join(QLatin1Char(' '));
}

QString HotkeyCommand::thisProgram() {
    QString path = QCoreApplication::applicationFilePath();
    QString name = QFileInfo(path).fileName();
    QString found = QStandardPaths::findExecutable(name);
    // Symlinks are resolved on both sides; a different program of the same name fails this test.
    if (!found.isEmpty() && QFileInfo(found).canonicalFilePath() == QFileInfo(path).canonicalFilePath()) return name;
    return path;
}

}  // namespace zent::shell
