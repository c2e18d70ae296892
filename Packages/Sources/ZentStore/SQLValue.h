#pragma once
// One SQL value as it is bound to a statement or read from a result column.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zent::store {

// NULL, INTEGER, REAL, TEXT. Blobs come back as TEXT bytes; no store here keeps any.
using SQLValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using SQLRow = std::vector<SQLValue>;

inline SQLValue sqlNull() { return SQLValue(); }
// Booleans are stored as 1 and 0, as SQLite has no type of its own for them.
inline SQLValue sqlBool(bool value) { return SQLValue(static_cast<std::int64_t>(value ? 1 : 0)); }
SQLValue sqlText(const std::optional<std::string>& text);  // none binds NULL

// Reading helpers: none when the column holds another type.
std::optional<std::int64_t> integerOf(const SQLValue& value);
std::optional<std::string> textOf(const SQLValue& value);

}  // namespace zent::store
