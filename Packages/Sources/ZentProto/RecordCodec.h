/*
 * Converts structs to and from JSON, and hashes them, from a single `fields()` listing that three
 * visitors walk in turn. `decode` starts with a null path and calls `decodeInto`, which picks the
 * `JSONCodec` for the type; the record codec hands `fields()` a `FieldReader`, and that calls
 * `decodeInto` again for each field with one more path step. Writing and hashing recurse the same
 * way through `FieldWriter` and `FieldHasher`. A mismatch throws from wherever it is found, so a
 * target passed to `decodeInto` may be left half filled, while `decode` returns a value only when
 * the whole read succeeded.
 */
#pragma once
// One codec for every record. A record is a plain struct that lists its fields once:
//
//   struct Point {
//       std::int64_t x = 0;
//       std::string label;
//       std::optional<double> weight;
//       template <class V> void fields(V& v) {
//           v.required("x", x);               // absent or null fails the record
//           v.defaulted("label", label, "");  // absent or null takes the default
//           v.optional("weight", weight);     // absent or null gives none; left out when none
//       }
//   };
//
// Reading ignores unknown keys, checks kinds strictly and names the key path in its errors.
// A record may define `void afterDecode()` for rules that span fields (a cut list, say).
// Types with a JSON form of their own specialise `zent::JSONCodec<T>`.
#include "ZentProto/JSONValue.h"
#include "ZentProto/UnicodeText.h"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zent {

// One step of the path from the root to the value being read; lives on the reader's stack.
struct CodecPath {
    // Null for a step directly below the root.
    const CodecPath* parent = nullptr;
    // A view into key text owned elsewhere, so a step must not outlive the read that made it.
    // Unused when `isIndex` is set.
    std::string_view key;
    std::size_t index = 0;
    bool isIndex = false;

    std::string render() const;
};

// Owns copies of its texts, so it can be caught long after the path steps are gone.
class DecodeError : public std::runtime_error {
public:
    DecodeError(const CodecPath* path, const std::string& reason);
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

private:
    // Empty when the root value itself was at fault.
    std::string path_;
    std::string reason_;
};

// Left without a general definition so that a field of an unsupported type fails to compile.
template <class T>
struct JSONCodec;  // defined for the supported value types below

// Stands in for the visitors when asking whether a type is a record.
struct FieldProbe {
    template <class T, class... D>
    void required(std::string_view, T&, D&&...) {}
    template <class T, class D>
    void defaulted(std::string_view, T&, D&&) {}
    template <class T>
    void optional(std::string_view, std::optional<T>&) {}
};

// A type is a record when its `fields()` accepts the probe. The call is only checked at compile
// time and not run, so a new kind of visitor method has to be added to the probe as well as to the
// reader, writer and hasher.
template <class T>
concept Record = requires(T& record, FieldProbe& probe) { record.fields(probe); };


template <class T>
void decodeInto(const JSONValue& json, T& out, const CodecPath* path) {
    JSONCodec<T>::read(json, out, path);
}

template <class T>
JSONValue encodeValue(const T& value) {
    return JSONCodec<T>::write(value);
}

template <class T>
std::size_t hashValue(const T& value) {
    return JSONCodec<T>::hash(value);
}

// Depends on order: the seed is shifted and mixed before the next value goes in, so swapping two
// fields generally gives another hash.
inline std::size_t hashCombine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

const char* kindName(JSONValue::Kind kind);
// Being noreturn, it lets callers test for the wrong kind and then use the value without a branch
// of their own.
[[noreturn]] void throwWrongKind(const CodecPath* path, const char* expected, const JSONValue& found);

// ---- Field visitors ----

class FieldReader {
public:
    // Keeps a reference and a pointer only; the object and the path steps must outlive the reader.
    FieldReader(const JSONObject& object, const CodecPath* path) : object_(object), path_(path) {}

    template <class T>
    void required(std::string_view key, T& field) {
        const JSONValue* value = object_.find(key);
        // Built before the checks so that a missing or null key is named itself, not just the
        // object it belongs in.
        CodecPath here{path_, key};
        if (value == nullptr) throw DecodeError(&here, "缺少必需的键");
        if (value->isNull()) throw DecodeError(&here, "必需的值为 null");
        decodeInto(*value, field, &here);
    }

    template <class T, class D>
    void defaulted(std::string_view key, T& field, D&& defaultValue) {
        // Only an absent or null value takes the default. A value of the wrong kind still goes to
        // `decodeInto` and fails the record.
        const JSONValue* value = object_.find(key);
        if (value == nullptr || value->isNull()) {
            // Overwrites whatever the field held, so the result doesn't depend on the struct's own
            // initialiser. The cast lets a literal such as "system" fill a `std::string`.
            field = static_cast<T>(std::forward<D>(defaultValue));
            return;
        }
        CodecPath here{path_, key};
        decodeInto(*value, field, &here);
    }

    template <class T>
    void optional(std::string_view key, std::optional<T>& field) {
        const JSONValue* value = object_.find(key);
        if (value == nullptr || value->isNull()) {
            field.reset();
            return;
        }
        CodecPath here{path_, key};
        // Decoded aside first, so a failing read leaves the field as it was.
        T decoded{};
        decodeInto(*value, decoded, &here);
        field = std::move(decoded);
    }

private:
    const JSONObject& object_;
    const CodecPath* path_;
};

class FieldWriter {
public:
    explicit FieldWriter(JSONObject& out) : out_(out) {}

    template <class T>
    void required(std::string_view key, const T& field) {
        out_.set(std::string(key), encodeValue(field));
    }
    // The default is ignored and the field is written even when it equals it, so a reader with a
    // different default still gets the same value.
    template <class T, class D>
    void defaulted(std::string_view key, const T& field, D&&) {
        out_.set(std::string(key), encodeValue(field));
    }
    template <class T>
    void optional(std::string_view key, const std::optional<T>& field) {
        // No key is written for none; `FieldReader::optional` turns the absent key back into none.
        if (field) out_.set(std::string(key), encodeValue(*field));
    }

private:
    JSONObject& out_;
};

// Mixes values in the order `fields()` lists them. Keys don't enter the hash, so reordering the
// listing changes it while renaming a key does not.
class FieldHasher {
public:
    template <class T>
    void required(std::string_view, const T& field) {
        seed = hashCombine(seed, hashValue(field));
    }
    template <class T, class D>
    void defaulted(std::string_view, const T& field, D&&) {
        seed = hashCombine(seed, hashValue(field));
    }
    template <class T>
    void optional(std::string_view, const std::optional<T>& field) {
        // Mixing with 1 marks a value as present, so a present value that itself hashes to 0 still
        // contributes something other than the 0 used for none.
        seed = hashCombine(seed, field ? hashCombine(1, hashValue(*field)) : 0);
    }
    std::size_t seed = 0;
};

// ---- Records ----

template <Record T>
struct JSONCodec<T> {
    static void read(const JSONValue& json, T& out, const CodecPath* path) {
        const JSONObject* object = json.objectValue();
        if (object == nullptr) throwWrongKind(path, "对象", json);
        FieldReader reader(*object, path);
        out.fields(reader);
        // Runs once all fields are in, and only for types that define it; a nested record's hook
        // runs before that of the record around it. `RPCError` relies on it to rebuild the text
        // `what()` returns.
        if constexpr (requires { out.afterDecode(); }) out.afterDecode();
    }
    static JSONValue write(const T& value) {
        JSONObject object;
        FieldWriter writer(object);
        // fields() is one member for reading and writing; the writer only reads through it.
        const_cast<T&>(value).fields(writer);
        return JSONValue(std::move(object));
    }
    static std::size_t hash(const T& value) {
        FieldHasher hasher;
        const_cast<T&>(value).fields(hasher);
        return hasher.seed;
    }
};

// ---- Scalars ----

template <>
struct JSONCodec<bool> {
    static void read(const JSONValue& json, bool& out, const CodecPath* path) {
        auto value = json.boolValue();
        if (!value) throwWrongKind(path, "布尔值", json);
        out = *value;
    }
    static JSONValue write(bool value) { return JSONValue(value); }
    static std::size_t hash(bool value) { return value ? 1 : 2; }
};

// `bool` satisfies `std::integral`, so it is excluded here and keeps its own strict codec above.
template <class T>
    requires(std::integral<T> && !std::same_as<T, bool>)
struct JSONCodec<T> {
    static void read(const JSONValue& json, T& out, const CodecPath* path) {
        if (auto i = std::get_if<std::int64_t>(&json.storage())) {
            // Refuses values that would wrap in the cast, such as -1 or 4294967296 for a
            // `std::uint32_t`.
            if (!std::in_range<T>(*i)) throw DecodeError(path, "整数超出范围");
            out = static_cast<T>(*i);
            return;
        }
        if (auto d = std::get_if<double>(&json.storage())) {
            // A whole number written with a fraction or beyond the signed range is still an integer.
            if (!std::isfinite(*d) || std::trunc(*d) != *d) throw DecodeError(path, "应为整数");
            // The upper bound is the power of two just past the maximum, compared with `>=`. For
            // `std::int8_t` it is 128.0: 127.0 passes and 128.0 fails. Comparing with `max()`
            // would go wrong for 64-bit types, whose maximum rounds up to that power as a double
            // and would let in a value the cast cannot hold.
            if (*d < static_cast<double>(std::numeric_limits<T>::min()) ||
                *d >= std::ldexp(1.0, std::numeric_limits<T>::digits))
                throw DecodeError(path, "整数超出范围");
            out = static_cast<T>(*d);
            return;
        }
        throwWrongKind(path, "整数", json);
    }
    static JSONValue write(T value) {
        // A 64-bit unsigned value can exceed `std::int64_t`, so it is passed on as unsigned;
        // casting it to signed would turn large values negative.
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t))
            return JSONValue(static_cast<unsigned long long>(value));
        else
            return JSONValue(static_cast<std::int64_t>(value));
    }
    static std::size_t hash(T value) { return std::hash<T>{}(value); }
};

template <class T>
    requires std::floating_point<T>
struct JSONCodec<T> {
    static void read(const JSONValue& json, T& out, const CodecPath* path) {
        auto value = json.doubleValue();
        if (!value) throwWrongKind(path, "数字", json);
        out = static_cast<T>(*value);
    }
    static JSONValue write(T value) { return JSONValue(static_cast<double>(value)); }
    // 0.0 and -0.0 compare equal but may differ in hash, so both are hashed as 0.0.
    static std::size_t hash(T value) { return std::hash<double>{}(value == 0 ? 0.0 : static_cast<double>(value)); }
};

template <>
struct JSONCodec<std::string> {
    static void read(const JSONValue& json, std::string& out, const CodecPath* path) {
        const std::string* value = json.stringValue();
        if (value == nullptr) throwWrongKind(path, "字符串", json);
        out = *value;
    }
    static JSONValue write(const std::string& value) { return JSONValue(value); }
    static std::size_t hash(const std::string& value) { return canonicalHash(value); }
};

template <>
struct JSONCodec<JSONValue> {
    // Takes any kind, null included, but `FieldReader` filters null first: a required `JSONValue`
    // field fails on null, and an optional one becomes none.
    static void read(const JSONValue& json, JSONValue& out, const CodecPath*) { out = json; }
    static JSONValue write(const JSONValue& value) { return value; }
    static std::size_t hash(const JSONValue& value) { return value.hash(); }
};

// ---- Containers ----

template <class T>
struct JSONCodec<std::vector<T>> {
    static void read(const JSONValue& json, std::vector<T>& out, const CodecPath* path) {
        const JSONValue::Array* array = json.arrayValue();
        if (array == nullptr) throwWrongKind(path, "数组", json);
        // Cleared only after the kind check, so a value that is no array leaves the old list
        // alone; a bad item further on leaves the items read before it.
        out.clear();
        out.reserve(array->size());
        for (std::size_t i = 0; i < array->size(); ++i) {
            // The step carries the index and an empty key, so an error in the third item ends in
            // `[2]`.
            CodecPath here{path, {}, i, true};
            T item{};
            decodeInto((*array)[i], item, &here);
            out.push_back(std::move(item));
        }
    }
    static JSONValue write(const std::vector<T>& value) {
        JSONValue::Array array;
        array.reserve(value.size());
        for (const T& item : value) array.push_back(encodeValue(item));
        return JSONValue(std::move(array));
    }
    static std::size_t hash(const std::vector<T>& value) {
        std::size_t seed = value.size();
        for (const T& item : value) seed = hashCombine(seed, hashValue(item));
        return seed;
    }
};

template <class T>
struct JSONCodec<std::map<std::string, T>> {
    static void read(const JSONValue& json, std::map<std::string, T>& out, const CodecPath* path) {
        const JSONObject* object = json.objectValue();
        if (object == nullptr) throwWrongKind(path, "对象", json);
        out.clear();
        for (const auto& [key, item] : *object) {
            CodecPath here{path, key};
            // `out[key]` creates the entry before its value is read, so a failing item leaves a
            // default entry behind in `out`.
            decodeInto(item, out[key], &here);
        }
    }
    static JSONValue write(const std::map<std::string, T>& value) {
        JSONObject object;
        for (const auto& [key, item] : value) object.set(key, encodeValue(item));
        return JSONValue(std::move(object));
    }
    static std::size_t hash(const std::map<std::string, T>& value) {
        std::size_t seed = value.size();
        // Key and value are combined into one hash before they meet the seed, which ties each
        // value to its key. The map iterates in key order, so the order of insertion has no
        // effect.
        for (const auto& [key, item] : value) seed = hashCombine(seed, hashCombine(canonicalHash(key), hashValue(item)));
        return seed;
    }
};

// Inside lists an absent value is written as null.
template <class T>
struct JSONCodec<std::optional<T>> {
    // Covers optionals that are not record fields themselves, such as list items, where null keeps
    // the item's position. The path passes through unchanged because an optional adds no step of
    // its own.
    static void read(const JSONValue& json, std::optional<T>& out, const CodecPath* path) {
        if (json.isNull()) {
            out.reset();
            return;
        }
        T value{};
        decodeInto(json, value, path);
        out = std::move(value);
    }
    static JSONValue write(const std::optional<T>& value) { return value ? encodeValue(*value) : JSONValue(); }
    static std::size_t hash(const std::optional<T>& value) { return value ? hashCombine(1, hashValue(*value)) : 0; }
};

// ---- Entry points ----

// Throws DecodeError naming the key path.
template <class T>
T decode(const JSONValue& json) {
    // The null path marks the root: an error there carries its reason alone, with no key path
    // before it.
    T out{};
    decodeInto(json, out, nullptr);
    return out;
}

// Throws JSONDecodeError for unreadable text and DecodeError for a mismatching shape.
template <class T>
T decodeJSON(std::string_view text) {
    return decode<T>(JSONValue::parse(text));
}

template <class T>
JSONValue encode(const T& value) {
    return encodeValue(value);
}

// Throws JSONEncodeError for values JSON cannot hold (NaN, infinity).
template <class T>
std::string encodeJSON(const T& value, JSONWriteOptions options = {}) {
    return encodeValue(value).write(options);
}

template <class T>
std::size_t recordHash(const T& value) {
    return hashValue(value);
}

}  // namespace zent
