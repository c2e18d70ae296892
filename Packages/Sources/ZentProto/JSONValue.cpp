/*
 * Stores, compares and hashes JSON values. The object constructors that take pairs pass them
 * through normalise, which leaves NFC keys in ascending byte order without repeats, and set and
 * erase keep them so. Lookups need that order for their binary search, and object equality needs
 * it to compare members index by index. JSONValue picks its case by the index of its variant, and
 * equality and hash treat each case alike, so equal values hash equal.
 */
#include "ZentProto/JSONValue.h"

#include "ZentProto/UnicodeText.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace zent {
namespace {

// The largest signed value, 9223372036854775807, stays an integer; one more becomes the double
// 9223372036854775808.0. Doubles of that size are spaced far wider than 1, so neighbouring counts
// can round to the same number.
template <class Unsigned>
JSONValue::Storage fromUnsigned(Unsigned value) {
    if (value <= static_cast<Unsigned>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(value);
    return static_cast<double>(value);
}

// ASCII text is already in NFC, so the common key skips the conversion.
std::string normalisedKey(std::string key) {
    if (isASCII(key)) return key;
    return toNFC(key);
}

// Order matters here: mixing a and then b generally differs from b and then a, which suits arrays
// but not object members. Overflow wraps, as the type is unsigned.
std::size_t mix(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

// ---- JSONObject ----

JSONObject::JSONObject(std::initializer_list<Member> pairs) : members_(pairs) { normalise(); }

JSONObject::JSONObject(std::vector<Member> pairs) : members_(std::move(pairs)) { normalise(); }

// Normalises each key, then sorts and merges only if needed. With laterWins, b:1, a:2, b:3 sorts
// to a:2, b:1, b:3 and ends as a:2, b:3.
void JSONObject::normalise(Repeats repeats) {
    bool sorted = true;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        std::string& key = members_[i].first;
        if (!isASCII(key)) key = toNFC(key);
        // The strict comparison makes a repeated key count as unsorted, so it reaches the merge
        // below. Both keys are already in NFC here, and the loop runs on after the first disorder
        // because later keys still need converting.
        if (i > 0 && sorted) sorted = members_[i - 1].first < key;
    }
    if (sorted) return;
    // Stable, so that among repeated keys the later pair ends up last and wins.
    std::stable_sort(members_.begin(), members_.end(),
                     [](const Member& a, const Member& b) { return a.first < b.first; });
    std::vector<Member> unique;
    unique.reserve(members_.size());
    for (auto& member : members_) {
        if (!unique.empty() && unique.back().first == member.first) {
            // By now some members may have been moved out, so the object is not usable after this
            // throw; the parse gives up the whole value.
            if (repeats == Repeats::refuse) throw JSONDecodeError("JSON 对象中有重复的键");
            unique.back().second = std::move(member.second);
        }
        else
            unique.push_back(std::move(member));
    }
    members_ = std::move(unique);
}

const JSONValue* JSONObject::find(std::string_view key) const {
    // The search only reads the members, so casting away const modifies nothing.
    return const_cast<JSONObject*>(this)->find(key);
}

JSONValue* JSONObject::find(std::string_view key) {
    auto it = position(key);
    return it == members_.end() ? nullptr : &it->second;
}

std::vector<JSONObject::Member>::iterator JSONObject::position(std::string_view key) {
    // Declared outside the branch because key may become a view of it and must stay valid through
    // the search.
    std::string normalised;
    if (!isASCII(key)) {
        normalised = toNFC(key);
        key = normalised;
    }
    auto it = std::lower_bound(members_.begin(), members_.end(), key,
                               [](const Member& m, std::string_view k) { return std::string_view(m.first) < k; });
    // lower_bound gives the first key not below the one sought: with members a and c, looking for
    // b lands on c, which must be reported as absent.
    if (it == members_.end() || it->first != key) return members_.end();
    return it;
}

// Inserting at the lower bound of the normalised key keeps the list sorted and free of repeats.
// The returned reference lasts only until members are next inserted or erased.
JSONValue& JSONObject::set(std::string key, JSONValue value) {
    key = normalisedKey(std::move(key));
    auto it = std::lower_bound(members_.begin(), members_.end(), key,
                               [](const Member& m, const std::string& k) { return m.first < k; });
    if (it != members_.end() && it->first == key) {
        it->second = std::move(value);
        return it->second;
    }
    return members_.insert(it, Member(std::move(key), std::move(value)))->second;
}

bool JSONObject::erase(std::string_view key) {
    auto it = position(key);
    if (it == members_.end()) return false;
    members_.erase(it);
    return true;
}

bool JSONObject::operator==(const JSONObject& other) const {
    if (members_.size() != other.members_.size()) return false;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (members_[i].first != other.members_[i].first) return false;
        if (!(members_[i].second == other.members_[i].second)) return false;
    }
    return true;
}

// ---- JSONValue ----

JSONValue::JSONValue(unsigned long value) : storage_(fromUnsigned(value)) {}
JSONValue::JSONValue(unsigned long long value) : storage_(fromUnsigned(value)) {}

std::optional<bool> JSONValue::boolValue() const noexcept {
    if (auto b = std::get_if<bool>(&storage_)) return *b;
    return std::nullopt;
}

// A double of 3.0 gives 3, while 3.5, NaN and 9e15 itself give nothing. The magnitude limit also
// keeps the cast within the integer's range.
std::optional<std::int64_t> JSONValue::intValue() const noexcept {
    if (auto i = std::get_if<std::int64_t>(&storage_)) return *i;
    if (auto d = std::get_if<double>(&storage_)) {
        // Below 9e15 every integral double is exact, so the conversion cannot lie.
        if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9e15)
            return static_cast<std::int64_t>(*d);
    }
    return std::nullopt;
}

std::optional<double> JSONValue::doubleValue() const noexcept {
    if (auto d = std::get_if<double>(&storage_)) return *d;
    // Integers beyond 2^53 may be rounded here.
    if (auto i = std::get_if<std::int64_t>(&storage_)) return static_cast<double>(*i);
    return std::nullopt;
}

const JSONValue* JSONValue::get(std::string_view key) const noexcept {
    const Object* object = objectValue();
    if (object == nullptr) return nullptr;
    return object->find(key);
}

// An empty path yields this value itself. A step into anything but an object ends the chain as a
// missing key does.
const JSONValue* JSONValue::get(std::initializer_list<std::string_view> path) const noexcept {
    const JSONValue* current = this;
    for (std::string_view key : path) {
        current = current->get(key);
        if (current == nullptr) return nullptr;
    }
    return current;
}

std::string JSONValue::compactString() const noexcept {
    try {
        return write();
    } catch (...) {
        // Documented: an unwritable value (NaN, infinity, allocation failure) prints as null.
        return "null";
    }
}

std::string JSONValue::write(JSONWriteOptions options) const {
    std::string out;
    writeTo(out, options);
    return out;
}

bool JSONValue::operator==(const JSONValue& other) const {
    // Integer 1 and number 1.0 are different cases and so never equal. Past this check both sides
    // hold the same alternative, which the std::get calls below rely on.
    if (storage_.index() != other.storage_.index()) return false;
    switch (kind()) {
        case Kind::null: return true;
        case Kind::boolean: return std::get<bool>(storage_) == std::get<bool>(other.storage_);
        case Kind::integer: return std::get<std::int64_t>(storage_) == std::get<std::int64_t>(other.storage_);
        case Kind::number: return std::get<double>(storage_) == std::get<double>(other.storage_);
        case Kind::string: return canonicallyEqual(std::get<std::string>(storage_), std::get<std::string>(other.storage_));
        case Kind::array: return std::get<Array>(storage_) == std::get<Array>(other.storage_);
        case Kind::object: return std::get<Object>(storage_) == std::get<Object>(other.storage_);
    }
    return false;
}

// Must change together with equality: strings that are canonically equal need one hash, hence
// canonicalHash rather than a hash of the bytes.
std::size_t JSONValue::hash() const {
    std::size_t seed = std::hash<std::size_t>{}(storage_.index());
    switch (kind()) {
        case Kind::null: return seed;
        case Kind::boolean: return mix(seed, std::get<bool>(storage_) ? 1 : 0);
        case Kind::integer: return mix(seed, std::hash<std::int64_t>{}(std::get<std::int64_t>(storage_)));
        case Kind::number: {
            double d = std::get<double>(storage_);
            if (d == 0) d = 0;  // negative zero equals zero, so it must hash alike
            return mix(seed, std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(d)));
        }
        case Kind::string: return mix(seed, canonicalHash(std::get<std::string>(storage_)));
        case Kind::array: {
            const Array& array = std::get<Array>(storage_);
            seed = mix(seed, array.size());
            for (const JSONValue& item : array) seed = mix(seed, item.hash());
            return seed;
        }
        case Kind::object: {
            // Combined by exclusive or, so member order can never matter.
            std::size_t members = 0;
            // Each key is mixed with its own value, so swapping the values of two keys changes
            // what is combined. Keys are unique, so no member appears twice and cancels itself
            // out.
            for (const auto& [key, value] : std::get<Object>(storage_))
                members ^= mix(canonicalHash(key), value.hash());
            return mix(seed, members);
        }
    }
    return seed;
}

}  // namespace zent
