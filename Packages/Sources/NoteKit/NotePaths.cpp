/*
 * Decides which paths count as notes under a root folder and turns free text into file names.
 * relativeExisting and relativeMaybeNew resolve links first, then hand over to relative, which
 * compares components and returns the part below the root, or nothing for a refused path.
 * resolveMapped goes the other way, from a relative name to a full path. sanitizeName returns a
 * name with its extension, whereas uniqueName takes a bare stem and adds it.
 */
#include "NoteKit/NotePaths.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

#include <sys/stat.h>

namespace note {

// A name whose only dot comes first, such as ".md", has no extension here. With anyCase just A to
// Z are lowered, so "a.MD" passes with it and fails without.
bool hasMarkdownExtension(std::string_view path, bool anyCase) {
    std::string name = lastComponent(path);
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string ext = name.substr(dot + 1);
    if (anyCase)
        for (auto& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return ext == "md";
}

// Works on the text alone, without asking the disk. Any ".." is refused, even in "a/../b.md",
// which would stay inside the root.
std::optional<std::string> resolveMapped(std::string_view rel, const std::string& root) {
    if (rel.empty() || rel.front() == '/') return std::nullopt;
    auto parts = pathComponents(rel);
    if (parts.empty()) return std::nullopt;
    std::string out = root;
    for (const auto& p : parts) {
        if (p == "..") return std::nullopt;
        out = joinPath(out, p);
    }
    return out;
}

// The root is resolved here but the path is not, so the callers in this file resolve links first;
// otherwise two spellings of one folder would not match. With root "/n", "/n/a/b.md" gives
// "a/b.md".
std::optional<std::string> relative(const std::string& path, const std::string& root) {
    if (!hasMarkdownExtension(path, true)) return std::nullopt;
    auto rootParts = pathComponents(resolveLinks(standardizePath(root)));
    auto parts = pathComponents(path);
    // An equal count could at best be the root itself. The check also keeps parts[i] in range in
    // the loop below.
    if (parts.size() <= rootParts.size()) return std::nullopt;
    for (std::size_t i = 0; i < rootParts.size(); ++i)
        if (parts[i] != rootParts[i]) return std::nullopt;
    std::string out;
    for (std::size_t i = rootParts.size(); i < parts.size(); ++i) {
        if (parts[i] == "." || parts[i] == "..") return std::nullopt;
        out += (out.empty() ? "" : "/") + parts[i];
    }
    return out;
}

std::optional<std::string> relativeExisting(const std::string& path, const std::string& root) {
    // Resolving first means a link is judged by its target, not by where the link lies.
    std::string resolved = resolveLinks(standardizePath(path));
    struct stat st {};
    if (::stat(resolved.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    return relative(resolved, root);
}

// The file need not exist yet, so only its folder is resolved and the last component is put back
// as given.
std::optional<std::string> relativeMaybeNew(const std::string& path, const std::string& root) {
    std::string standard = standardizePath(path);
    std::size_t slash = standard.rfind('/');
    // A file directly under "/" would otherwise get an empty parent.
    std::string parent = slash == 0 ? "/" : standard.substr(0, slash);
    return relative(joinPath(resolveExistingPrefix(parent), standard.substr(slash + 1)), root);
}

namespace {

// The trimming set "white space and line breaks".
bool isBlankOrBreak(UChar32 c) {
    if (c == '\t' || (c >= 0x0a && c <= 0x0d) || c == 0x85) return true;
    int8_t type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

icu::UnicodeString trimBlank(const icu::UnicodeString& s) {
    int32_t from = 0, to = s.length();
    while (from < to && isBlankOrBreak(s.char32At(from))) from = s.moveIndex32(from, 1);
    while (to > from && isBlankOrBreak(s.char32At(s.moveIndex32(to, -1)))) to = s.moveIndex32(to, -1);
    return icu::UnicodeString(s, from, to - from);
}

std::vector<icu::UnicodeString> graphemes(const icu::UnicodeString& s) {
    std::vector<icu::UnicodeString> out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator, single code points stand in for whole characters.
    if (U_FAILURE(status)) {
        for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) out.emplace_back(s.char32At(i));
        return out;
    }
    it->setText(s);
    for (int32_t a = it->first(), b = it->next(); b != icu::BreakIterator::DONE; a = b, b = it->next())
        out.emplace_back(s, a, b - a);
    return out;
}

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace

// Trims, drops every trailing ".md", replaces reserved characters and joins the words with single
// spaces: " a/b:  c.md " becomes "a-b- c.md".
std::string sanitizeName(std::string_view name, std::string_view fallback) {
    icu::UnicodeString text = trimBlank(icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size()))));
    while (text.endsWith(u".md")) text = trimBlank(icu::UnicodeString(text, 0, text.length() - 3));

    std::vector<std::u16string> pieces(1);
    for (auto& g : graphemes(text)) {
        UChar32 first = g.char32At(0);
        bool control = false;
        for (int32_t i = 0; i < g.length(); i = g.moveIndex32(i, 1)) control = control || u_charType(g.char32At(i)) == U_CONTROL_CHAR;
        // Tested before white space, so a tab or line feed inside the name becomes a dash and not
        // a space.
        if (control || (g.length() == 1 && std::u16string_view(u"/\\:*?\"<>|").find(g.charAt(0)) != std::u16string_view::npos)) {
            pieces.back() += u'-';
        } else if (u_hasBinaryProperty(first, UCHAR_WHITE_SPACE)) {
            if (!pieces.back().empty()) pieces.emplace_back();
        } else {
            pieces.back().append(g.getBuffer(), static_cast<std::size_t>(g.length()));
        }
    }
    std::u16string joined;
    for (const auto& p : pieces) {
        if (p.empty()) continue;
        if (!joined.empty()) joined += u' ';
        joined += p;
    }
    // A leading dot would hide the note, since the tree walk skips such names.
    std::size_t from = 0, to = joined.size();
    while (from < to && (joined[from] == u'.' || joined[from] == u' ')) ++from;
    while (to > from && (joined[to - 1] == u'.' || joined[to - 1] == u' ')) --to;
    std::string result = utf8(icu::UnicodeString(joined.data() + from, static_cast<int32_t>(to - from)));
    if (result.empty()) {
        result = std::string(fallback);
        while (result.size() >= 3 && result.compare(result.size() - 3, 3, ".md") == 0) result.resize(result.size() - 3);
    }
    return result + ".md";
}

bool pathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// With a.md and a-2.md present, stem "a" gives "a-3.md". A dangling link counts as taken, because
// pathExists does not follow it.
std::string uniqueName(const std::string& folder, const std::string& stem, const std::optional<std::string>& current) {
    std::string candidate = stem + ".md";
    // A note that already bears the plain name keeps it, instead of getting "-2" because its own
    // file is in the way.
    if (current && standardizePath(joinPath(folder, candidate)) == standardizePath(*current)) return candidate;
    if (!pathExists(joinPath(folder, candidate))) return candidate;
    for (int n = 2; n <= 999; ++n) {
        std::string numbered = stem + "-" + std::to_string(n) + ".md";
        if (!pathExists(joinPath(folder, numbered))) return numbered;
    }
    return candidate;
}

}  // namespace note
