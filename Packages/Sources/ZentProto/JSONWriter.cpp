// JSONValue to JSON text: compact or indented, keys in code-point order (objects keep them
// sorted), "/" never escaped, shortest round-trip doubles.
#include "ZentProto/JSONValue.h"

#include <simdjson.h>

#include <array>
#include <charconv>
#include <cmath>

namespace zent {
namespace {

// Indexed by a nibble, so the values 0 to 15 pick the lowercase digits 0 to f.
constexpr char hexDigits[] = "0123456789abcdef";

// Copies text in runs: runStart marks the first byte not yet written, and a run is flushed when a
// byte needs an escape and once more at the end. The caller must pass valid UTF-8, because bytes
// from 0x80 up go through unchanged.
void appendEscapedValid(std::string& out, std::string_view text) {
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + runStart, i - runStart);
        runStart = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                out += "\\u00";
                out += hexDigits[c >> 4];
                out += hexDigits[c & 0xF];
        }
    }
    out.append(text.data() + runStart, text.size() - runStart);
}

// Length of the valid UTF-8 sequence at the start of text, or 0 when it is not one.
std::size_t validSequenceLength(std::string_view text) {
    // Reads the first byte unconditionally, so text must not be empty; the loop in appendString
    // guarantees that.
    unsigned char c = static_cast<unsigned char>(text[0]);
    // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A continuation
    // byte such as 0x82 matches no pattern and gives 0.
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || length > text.size()) return 0;
    // The lead byte alone proves little: the validator also refuses wrong continuation bytes,
    // overlong forms and surrogates.
    return simdjson::validate_utf8(text.data(), length) ? length : 0;
}

// Printable ASCII other than the quote and the backslash: written as it stands.
constexpr auto plainBytes = [] {
    // Bytes from 0x80 up stay false, which sends any non-ASCII text on to validation.
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
    return plain;
}();

void appendString(std::string& out, std::string_view text) {
    out += '"';
    // Most keys and many values are plain: one scan, one copy, no validation.
    std::size_t plainRun = 0;
    while (plainRun < text.size() && plainBytes[static_cast<unsigned char>(text[plainRun])]) ++plainRun;
    if (plainRun == text.size()) {
        out.append(text);
    } else if (simdjson::validate_utf8(text.data() + plainRun, text.size() - plainRun)) {
        // The prefix is pure ASCII, so no sequence straddles the cut and validating only the
        // remainder is enough.
        out.append(text.data(), plainRun);
        text.remove_prefix(plainRun);
        appendEscapedValid(out, text);
    } else {
        // Byte strings from the outside (file names, clipboard data) may not be UTF-8; the
        // peer's reader would refuse the whole line, so bad bytes become U+FFFD instead.
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t length = validSequenceLength(text.substr(i));
            if (length == 0) {
                // One replacement per bad byte, then a retry at the next one: E2 82 41 becomes two
                // U+FFFD followed by "A".
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                appendEscapedValid(out, text.substr(i, length));
                i += length;
            }
        }
    }
    out += '"';
}

void appendDouble(std::string& out, double value) {
    // JSON has no notation for these values. The throw can come midway through a container, in
    // which case out keeps the text written so far.
    if (!std::isfinite(value)) throw JSONEncodeError("NaN 或无穷大无法写成 JSON");
    // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308,
    // so the result's error code needs no check.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void newline(std::string& out, int depth) {
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// Recurses once per nesting level, so stack use grows with the depth of the value; depth itself
// only sets the indentation.
void writeValue(std::string& out, const JSONValue& value, bool pretty, int depth) {
    switch (value.kind()) {
        case JSONValue::Kind::null: out += "null"; return;
        case JSONValue::Kind::boolean: out += *value.boolValue() ? "true" : "false"; return;
        case JSONValue::Kind::integer: {
            // The longest value, -9223372036854775808, takes 20 characters.
            char buffer[24];
            auto result = std::to_chars(buffer, buffer + sizeof buffer, std::get<std::int64_t>(value.storage()));
            out.append(buffer, result.ptr);
            return;
        }
        case JSONValue::Kind::number: appendDouble(out, std::get<double>(value.storage())); return;
        case JSONValue::Kind::string: appendString(out, *value.stringValue()); return;
        case JSONValue::Kind::array: {
            const JSONValue::Array& items = *value.arrayValue();
            out += '[';
            bool first = true;
            for (const JSONValue& item : items) {
                if (!first) out += ',';
                first = false;
                if (pretty) newline(out, depth + 1);
                writeValue(out, item, pretty, depth + 1);
            }
            // The closing bracket returns to the parent's indentation; an empty array stays "[]"
            // on one line.
            if (pretty && !items.empty()) newline(out, depth);
            out += ']';
            return;
        }
        case JSONValue::Kind::object: {
            const JSONObject& members = *value.objectValue();
            out += '{';
            bool first = true;
            for (const auto& [key, item] : members) {
                if (!first) out += ',';
                first = false;
                if (pretty) newline(out, depth + 1);
                appendString(out, key);
                out += pretty ? " : " : ":";
                writeValue(out, item, pretty, depth + 1);
            }
            if (pretty && !members.empty()) newline(out, depth);
            out += '}';
            return;
        }
    }
}

}  // namespace

// Appends without clearing out, which lets Frame::encodedLine build one string from several
// values.
void JSONValue::writeTo(std::string& out, JSONWriteOptions options) const {
    writeValue(out, *this, options.pretty, 0);
}

}  // namespace zent
