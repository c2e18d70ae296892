/*
 * Exact-type conversions between C++ optionals and SQLValue: nothing is coerced, so integerOf
 * gives none for a REAL 2.0 or a TEXT "2".
 */
#include "ZentStore/SQLValue.h"

namespace zent::store {

SQLValue sqlText(const std::optional<std::string>& text) {
    return text ? SQLValue(*text) : SQLValue();
}

std::optional<std::int64_t> integerOf(const SQLValue& value) {
    if (auto i = std::get_if<std::int64_t>(&value)) return *i;
    return std::nullopt;
}

std::optional<std::string> textOf(const SQLValue& value) {
    if (auto s = std::get_if<std::string>(&value)) return *s;
    return std::nullopt;
}

}  // namespace zent::store
