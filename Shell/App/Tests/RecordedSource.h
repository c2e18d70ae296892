#pragma once
// The source the clipboard history recorded for a copied text, read from the backend's own
// database: none when the text did not arrive in time, "" when no source was recorded.
#include "WaitUntil.h"

#include "ZentStore/Database.h"

#include <filesystem>
#include <optional>
#include <string>

namespace zent::shell {

inline std::optional<std::string> recordedSource(const std::filesystem::path& database, const std::string& text,
                                                 std::chrono::milliseconds timeout) {
    store::Database history(database, [](std::string_view) {});
    std::optional<std::string> source;
    waitUntil([&] {
        auto rows = history.query("SELECT source FROM entries WHERE kind = 'text' AND text = ?1", {store::sqlText(text)});
        if (rows.empty()) return false;
        source = store::textOf(rows[0][0]).value_or("");
        return true;
    }, timeout);
    return source;
}

}  // namespace zent::shell
