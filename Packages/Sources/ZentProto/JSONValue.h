#pragma once
// The dynamic JSON value of the module protocol: exactly seven cases, int and double kept
// apart, objects as maps without member order.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zent {

class JSONValue;

// Object members sorted by key bytes (code-point order), each key once. Sorted storage gives
// order-free equality and sorted output for free. Keys are stored in NFC so that canonically
// equivalent spellings name one member.
class JSONObject {
public:
    using Member = std::pair<std::string, JSONValue>;
    using const_iterator = std::vector<Member>::const_iterator;
    using iterator = std::vector<Member>::iterator;

    JSONObject() = default;
    // Later pairs replace earlier pairs with the same key.
    JSONObject(std::initializer_list<Member> pairs);
    explicit JSONObject(std::vector<Member> pairs);

    const JSONValue* find(std::string_view key) const;
    JSONValue* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // Inserts or replaces.
    JSONValue& set(std::string key, JSONValue value);
    bool erase(std::string_view key);

    // Defined below JSONValue: the member type must be complete first.
    std::size_t size() const;
    bool empty() const;
    const_iterator begin() const;
    const_iterator end() const;
    iterator begin();
    iterator end();

    bool operator==(const JSONObject& other) const;

private:
    friend class JSONReaderAccess;
    // Keys in NFC, sorted; a repeated key keeps its later value, or throws JSONDecodeError when
    // the members were read from text (where a repeat is damage or a trick, never ours).
    enum class Repeats { laterWins, refuse };
    void normalise(Repeats repeats = Repeats::laterWins);
    std::vector<Member>::iterator position(std::string_view key);
    std::vector<Member> members_;
};

class JSONEncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JSONDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct JSONWriteOptions {
    bool pretty = false;  // two-space indentation, one member per line
};

class JSONValue {
public:
    enum class Kind { null, boolean, integer, number, string, array, object };
    using Array = std::vector<JSONValue>;
    using Object = JSONObject;

    JSONValue() noexcept = default;
    JSONValue(std::nullptr_t) noexcept {}
    JSONValue(bool value) : storage_(value) {}
    JSONValue(int value) : storage_(static_cast<std::int64_t>(value)) {}
    JSONValue(long value) : storage_(static_cast<std::int64_t>(value)) {}
    JSONValue(long long value) : storage_(static_cast<std::int64_t>(value)) {}
    JSONValue(unsigned value) : storage_(static_cast<std::int64_t>(value)) {}
    // Counts above the signed range have no int case: they become doubles.
    JSONValue(unsigned long value);
    JSONValue(unsigned long long value);
    JSONValue(double value) : storage_(value) {}
    JSONValue(std::string value) : storage_(std::move(value)) {}
    JSONValue(std::string_view value) : storage_(std::string(value)) {}
    JSONValue(const char* value) : storage_(std::string(value)) {}
    JSONValue(Array value) : storage_(std::move(value)) {}
    JSONValue(Object value) : storage_(std::move(value)) {}

    static JSONValue object(std::initializer_list<JSONObject::Member> pairs) { return JSONValue(JSONObject(pairs)); }
    static JSONValue array(std::initializer_list<JSONValue> items) { return JSONValue(Array(items)); }

    // Reads one JSON text; nesting deeper than maxDepth is refused like any malformed text.
    static constexpr std::size_t maxDepth = 512;
    static JSONValue parse(std::string_view text);
    // parse() keeps, per thread, the list sizes it learnt for the next text; this forgets the
    // calling thread's (a reader whose input went quiet).
    static void releaseReadBuffers();

    Kind kind() const noexcept { return static_cast<Kind>(storage_.index()); }
    bool isNull() const noexcept { return kind() == Kind::null; }

    const Object* objectValue() const noexcept { return std::get_if<Object>(&storage_); }
    Object* objectValue() noexcept { return std::get_if<Object>(&storage_); }
    const Array* arrayValue() const noexcept { return std::get_if<Array>(&storage_); }
    Array* arrayValue() noexcept { return std::get_if<Array>(&storage_); }
    const std::string* stringValue() const noexcept { return std::get_if<std::string>(&storage_); }
    std::optional<bool> boolValue() const noexcept;
    // Ints as they are; integral doubles of magnitude below 9e15 as ints; nothing else.
    std::optional<std::int64_t> intValue() const noexcept;
    std::optional<double> doubleValue() const noexcept;

    // Member lookup: null pointer for a missing key and for every case but object.
    const JSONValue* get(std::string_view key) const noexcept;
    // Chained lookup; the first missing step ends it with a null pointer.
    const JSONValue* get(std::initializer_list<std::string_view> path) const noexcept;

    std::string write(JSONWriteOptions options = {}) const;  // throws JSONEncodeError
    void writeTo(std::string& out, JSONWriteOptions options = {}) const;
    // Compact, sorted keys; "null" when the value cannot be written (NaN, infinity).
    std::string compactString() const noexcept;

    bool operator==(const JSONValue& other) const;
    std::size_t hash() const;

    // Raw access for the reader, writer and codec.
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Object>;
    const Storage& storage() const noexcept { return storage_; }

private:
    friend class JSONReaderAccess;
    Storage storage_;
};

inline std::size_t JSONObject::size() const { return members_.size(); }
inline bool JSONObject::empty() const { return members_.empty(); }
inline JSONObject::const_iterator JSONObject::begin() const { return members_.begin(); }
inline JSONObject::const_iterator JSONObject::end() const { return members_.end(); }
inline JSONObject::iterator JSONObject::begin() { return members_.begin(); }
inline JSONObject::iterator JSONObject::end() { return members_.end(); }

}  // namespace zent

template <>
struct std::hash<zent::JSONValue> {
    std::size_t operator()(const zent::JSONValue& value) const { return value.hash(); }
};
