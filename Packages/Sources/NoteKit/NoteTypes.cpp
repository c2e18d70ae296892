/*
 * Compares the note records and writes a window frame as JSON, with text fields equal under
 * canonical equivalence and numbers and flags equal by value.
 */
#include "NoteKit/NoteTypes.h"

#include "ZentProto/UnicodeText.h"

namespace note {

// The revision is compared exactly. Two documents whose markdown differs only in composition are
// therefore unequal once each carries the fingerprint of its own bytes.
bool NoteDoc::operator==(const NoteDoc& o) const {
    return id == o.id && zent::canonicallyEqual(title, o.title) && zent::canonicallyEqual(markdown, o.markdown) &&
           zent::canonicallyEqual(path, o.path) && collapsed == o.collapsed && expandedW == o.expandedW &&
           expandedH == o.expandedH && revision == o.revision;
}

bool NoteTreeNode::operator==(const NoteTreeNode& o) const {
    // Comparing children recurses through the whole subtree, and their order counts.
    return zent::canonicallyEqual(name, o.name) && zent::canonicallyEqual(path, o.path) && dir == o.dir &&
           children == o.children && tooLarge == o.tooLarge;
}

bool NoteSearchHit::operator==(const NoteSearchHit& o) const {
    return zent::canonicallyEqual(name, o.name) && zent::canonicallyEqual(path, o.path) && count == o.count &&
           zent::canonicallyEqual(snippet, o.snippet);
}

// No escaping is needed, as the values are just integers, booleans and null.
std::string NoteFrame::serdeJSON() const {
    auto size = [](const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) : std::string("null"); };
    return "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + ",\"w\":" + std::to_string(w) +
           ",\"h\":" + std::to_string(h) + ",\"collapsed\":" + (collapsed ? "true" : "false") +
           ",\"expandedW\":" + size(expandedW) + ",\"expandedH\":" + size(expandedH) + "}";
}

}  // namespace note
