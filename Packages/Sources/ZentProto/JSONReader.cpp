// JSON text to JSONValue in one pass: the text is read front to back once, and every value is
// built in the place it keeps, with no token list or tape in between. String bodies are
// scanned a vector at a time (JSONStringScan), numbers read on a fast path (JSONNumberText).
#include "ZentProto/JSONNumberText.h"
#include "ZentProto/JSONStringScan.h"
#include "ZentProto/JSONValue.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace zent {
namespace {

[[noreturn]] void refuse(const char* why) {
    throw JSONDecodeError(std::string("JSON 文本无法解析:") + why);
}

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Code-point order of UTF-8 keys, byte by byte: keys are short, and most differ early.
bool keyBefore(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i)
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    return a.size() < b.size();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(c | 0x20);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void appendUTF8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        const char bytes[] = {static_cast<char>(0xC0 | codePoint >> 6), static_cast<char>(0x80 | (codePoint & 0x3F))};
        out.append(bytes, 2);
    } else if (codePoint < 0x10000) {
        const char bytes[] = {static_cast<char>(0xE0 | codePoint >> 12), static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)),
                              static_cast<char>(0x80 | (codePoint & 0x3F))};
        out.append(bytes, 3);
    } else {
        const char bytes[] = {static_cast<char>(0xF0 | codePoint >> 18), static_cast<char>(0x80 | (codePoint >> 12 & 0x3F)),
                              static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)), static_cast<char>(0x80 | (codePoint & 0x3F))};
        out.append(bytes, 4);
    }
}

void checkUTF8(const char* from, const char* to) {
    if (!simdjson::validate_utf8(from, static_cast<std::size_t>(to - from))) refuse("字符串不是有效的 UTF-8");
}

// A size learnt from an earlier list is trusted only so far: the next list there may be short.
constexpr std::uint32_t maxGuessedLength = 65536;
constexpr std::uint32_t maxGuessedMembers = 4096;

// A list sized after its predecessor keeps its slack only while that stays small.
template <class T>
void trimSlack(std::vector<T>& list) {
    if (list.capacity() - list.size() > list.size() / 8 + 4) list.shrink_to_fit();
}

// The allocator hands out the memory of a freed tree again, in address order, long evicted
// from the caches: asking for the lines past the list just allocated lets the next allocations
// (this object's strings, the next object) find them on their way.
template <class T>
void prefetchPast(const std::vector<T>& list) {
    if (list.capacity() == 0) return;
    const auto past = reinterpret_cast<std::uintptr_t>(list.data() + list.capacity());
    for (std::uintptr_t line = 0; line < 12; ++line) __builtin_prefetch(reinterpret_cast<const void*>(past + line * 64), 1);
}

// Where the reader puts a value once it knows its case: the value is constructed there from
// the arguments, so it is built where it stays and never moved.
struct RootSink {
    JSONValue& value;
    template <class... Args>
    JSONValue& emplace(Args&&... args) {
        return value = JSONValue(std::forward<Args>(args)...);
    }
};

struct ItemSink {
    JSONValue::Array& items;
    template <class... Args>
    JSONValue& emplace(Args&&... args) {
        return items.emplace_back(std::forward<Args>(args)...);
    }
};

// An object's next member: its key was read before its value.
struct MemberSink {
    std::vector<JSONObject::Member>& members;
    std::string_view key;
    template <class... Args>
    JSONValue& emplace(Args&&... args) {
        return members
            .emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                          std::forward_as_tuple(std::forward<Args>(args)...))
            .second;
    }
};

}  // namespace

// The reader. It fills containers through the private storage of values and objects.
class JSONReaderAccess {
public:
    explicit JSONReaderAccess(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

    JSONValue readDocument() {
        JSONValue value;
        skipSpace();
        RootSink root{value};
        readValue(root, 1);
        skipSpace();
        if (at_ != end_) refuse("值后面还有内容");
        return value;
    }

private:
    // Compact text has no white space at all: one comparison says so.
    void skipSpace() {
        while (at_ < end_ && static_cast<unsigned char>(*at_) <= ' ' && isSpace(*at_)) ++at_;
    }

    // The next byte that is not white space, left in place.
    char next() {
        skipSpace();
        if (at_ == end_) refuse("文本意外结束");
        return *at_;
    }

    // The outermost container is 1, and maxDepth itself is refused.
    static void checkDepth(std::size_t depth) {
        if (depth >= JSONValue::maxDepth) refuse("嵌套太深");
    }

    template <class Sink>
    void readValue(Sink& sink, std::size_t depth) {
        if (at_ == end_) refuse("缺少值");
        switch (*at_) {
            case '{': readObject(*sink.emplace(JSONObject()).objectValue(), depth); return;
            case '[': readArray(*sink.emplace(JSONValue::Array()).arrayValue(), depth); return;
            case '"':
                ++at_;
                sink.emplace(readString(valueText_));
                return;
            case 't': readWord("true"); sink.emplace(true); return;
            case 'f': readWord("false"); sink.emplace(false); return;
            case 'n': readWord("null"); sink.emplace(nullptr); return;
            default: break;
        }
        if (*at_ != '-' && (*at_ < '0' || *at_ > '9')) refuse("无法识别的值");
        if (std::int64_t integer; readPlainInteger(at_, end_, integer)) {
            sink.emplace(integer);
            return;
        }
        const JSONNumber number = readJSONNumber(at_, end_);
        if (number.isInteger)
            sink.emplace(number.integer);
        else
            sink.emplace(number.number);
    }

    void readWord(std::string_view word) {
        if (static_cast<std::size_t>(end_ - at_) < word.size() || std::memcmp(at_, word.data(), word.size()) != 0)
            refuse("无法识别的值");
        at_ += word.size();
    }

    void readArray(JSONValue::Array& items, std::size_t depth) {
        checkDepth(depth);
        ++at_;
        if (next() == ']') {
            ++at_;
            return;
        }
        // Lists at one depth tend to have one length (rows of a table): the last one's length is
        // the first guess, which spares growing the list step by step.
        items.reserve(std::min<std::uint32_t>(arrayLengths_[depth], maxGuessedLength));
        ItemSink sink{items};
        for (;;) {
            readValue(sink, depth + 1);
            const char c = next();
            ++at_;
            if (c == ']') break;
            if (c != ',') refuse("数组中缺少逗号");
            skipSpace();
        }
        trimSlack(items);
        arrayLengths_[depth] = static_cast<std::uint32_t>(items.size());
    }

    // Senders write keys sorted and plain almost always, so only objects that are not pay for
    // normalising and sorting. A key repeated in one object is refused: readers differ on which
    // value such an object means (the first, the last, both), and no writer of the text we read
    // repeats one, so a repeat is damage or a trick. A repeat never sorts after its twin, so it
    // takes the normalising path, which finds it.
    void readObject(JSONObject& object, std::size_t depth) {
        checkDepth(depth);
        ++at_;
        auto& members = object.members_;
        if (next() == '}') {
            ++at_;
            return;
        }
        members.reserve(std::min<std::uint32_t>(objectSizes_[depth], maxGuessedMembers));
        prefetchPast(members);
        bool plainAndSorted = true;
        for (;;) {
            if (next() != '"') refuse("对象的键必须是字符串");
            ++at_;
            bool keyNonASCII = false;
            const std::string_view key = readString(keyText_, &keyNonASCII);
            if (plainAndSorted)
                plainAndSorted = !keyNonASCII && (members.empty() || keyBefore(members.back().first, key));
            if (next() != ':') refuse("键后缺少冒号");
            ++at_;
            skipSpace();
            // The key's view is taken as the member is placed, before anything nested is read.
            MemberSink sink{members, key};
            readValue(sink, depth + 1);
            const char c = next();
            ++at_;
            if (c == '}') break;
            if (c != ',') refuse("对象中缺少逗号");
        }
        trimSlack(members);
        objectSizes_[depth] = static_cast<std::uint32_t>(members.size());
        if (!plainAndSorted) object.normalise(JSONObject::Repeats::refuse);
    }

    // Reads a string body after its opening quote: a view of the text itself, or, when the
    // string has escapes, of its decoded form in `decoded`. Tells whether it holds non-ASCII.
    std::string_view readString(std::string& decoded, bool* nonASCII = nullptr) {
        const PlainRun run = scanPlainRun(at_, end_);
        if (run.stop == end_) refuse("字符串没有结束");
        if (run.nonASCII) checkUTF8(at_, run.stop);
        if (*run.stop != '"') return readEscapedString(decoded, run, nonASCII);
        const std::string_view text(at_, static_cast<std::size_t>(run.stop - at_));
        at_ = run.stop + 1;
        if (nonASCII != nullptr) *nonASCII = run.nonASCII;
        return text;
    }

    // The rarer string with escapes: plain runs and escapes by turns. UTF-8 is checked a run at
    // a time, which is the same as checking the whole: escapes and quotes are ASCII, so a
    // sequence a run cuts short is broken either way.
    [[gnu::noinline]] std::string_view readEscapedString(std::string& out, PlainRun run, bool* anyNonASCII) {
        bool nonASCII = run.nonASCII;
        out.assign(at_, run.stop);
        at_ = run.stop;
        for (;;) {
            if (*at_ == '"') {
                ++at_;
                if (anyNonASCII != nullptr) *anyNonASCII = nonASCII;
                return out;
            }
            if (*at_ != '\\') refuse("字符串中有未转义的控制字符");
            nonASCII |= readEscape(out);
            run = scanPlainRun(at_, end_);
            if (run.stop == end_) refuse("字符串没有结束");
            if (run.nonASCII) {
                checkUTF8(at_, run.stop);
                nonASCII = true;
            }
            out.append(at_, run.stop);
            at_ = run.stop;
        }
    }

    // One escape at the backslash; true when it stood for a non-ASCII character.
    bool readEscape(std::string& out) {
        if (end_ - at_ < 2) refuse("字符串没有结束");
        const char kind = at_[1];
        at_ += 2;
        switch (kind) {
            case '"': out += '"'; return false;
            case '\\': out += '\\'; return false;
            case '/': out += '/'; return false;
            case 'b': out += '\b'; return false;
            case 'f': out += '\f'; return false;
            case 'n': out += '\n'; return false;
            case 'r': out += '\r'; return false;
            case 't': out += '\t'; return false;
            case 'u': break;
            default: refuse("未知的转义");
        }
        std::uint32_t codePoint = readHex4();
        if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) refuse("单独的低位代理");
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
            // A high surrogate counts only with its low half right behind it.
            if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') refuse("单独的高位代理");
            at_ += 2;
            const std::uint32_t low = readHex4();
            if (low < 0xDC00 || low > 0xDFFF) refuse("单独的高位代理");
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUTF8(out, codePoint);
        return codePoint >= 0x80;
    }

    std::uint32_t readHex4() {
        if (end_ - at_ < 4) refuse("\\u 后需要四位十六进制数");
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit(at_[i]);
            if (digit < 0) refuse("\\u 后需要四位十六进制数");
            value = value << 4 | static_cast<std::uint32_t>(digit);
        }
        at_ += 4;
        return value;
    }

    const char* at_;
    const char* end_;
    // Decoded strings with escapes: a key's lasts until its member is placed, past the read of
    // the value, so the two never share one.
    std::string keyText_;
    std::string valueText_;
    // The sizes of the last list and object read at each depth, kept per thread from text to
    // text: a reader sees the same kinds of messages again.
    struct LearntSizes {
        std::array<std::uint32_t, JSONValue::maxDepth> arrays{};
        std::array<std::uint32_t, JSONValue::maxDepth> objects{};
    };
    static LearntSizes& learntSizes() {
        thread_local LearntSizes sizes;
        return sizes;
    }
    std::array<std::uint32_t, JSONValue::maxDepth>& arrayLengths_ = learntSizes().arrays;
    std::array<std::uint32_t, JSONValue::maxDepth>& objectSizes_ = learntSizes().objects;

    friend void JSONValue::releaseReadBuffers();
};

// The reader keeps only the sizes it learnt; after a quiet spell they are as likely stale.
void JSONValue::releaseReadBuffers() {
    JSONReaderAccess::learntSizes() = {};
}

JSONValue JSONValue::parse(std::string_view text) {
    return JSONReaderAccess(text).readDocument();
}

}  // namespace zent
