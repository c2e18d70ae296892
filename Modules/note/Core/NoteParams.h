#pragma once
// How the note methods read their parameters: by key from the request's JSON value, with a
// value of the wrong kind counting as missing, so that a sloppy caller gets defaults rather
// than a decoding error.
#include "ZentProto/JSONValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace note {

std::optional<std::string> stringParam(const zent::JSONValue& params, std::string_view key);
std::optional<bool> boolParam(const zent::JSONValue& params, std::string_view key);
std::optional<std::int64_t> intParam(const zent::JSONValue& params, std::string_view key);

// The string under `key`, or -32602 "缺少 <key>".
std::string requireString(const zent::JSONValue& params, std::string_view key);

// The window a request names: "win" ("note", "note-<n>") first, then "id", else window 1.
// A parsed "note-<n>" goes to the store unchanged, which folds ids below 2 into window 1.
std::int64_t windowId(const zent::JSONValue& params);

// moduleSettings.note.saveDir of a whole settings object; "" when missing or not a string.
std::string saveDirSetting(const zent::JSONValue& settings);

}  // namespace note
