/*
 * Reads typed values out of loosely typed JSON. The three optional readers look a key up and give
 * an empty optional when it is absent or of another kind; requireString builds on stringParam and
 * throws instead. windowId combines them with strictInteger and settles on window 1 for whatever
 * it cannot read.
 */
#include "note/Core/NoteParams.h"

#include "ZentModuleRuntime/ModuleRuntime.h"
#include "ZentProto/RPC.h"

#include <charconv>

namespace note {
namespace {

// An optional sign, then ASCII digits only, within the 64-bit range.
std::optional<std::int64_t> strictInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        // from_chars accepts no leading plus, so "+7" has to lose it here.
        text.remove_prefix(1);
        // from_chars would take a second sign after the "+" we removed.
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: "3a" parses as 3 but stops before the "a", and a number beyond 64
    // bits reports an error although all digits were consumed.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> stringParam(const zent::JSONValue& params, std::string_view key) {
    const zent::JSONValue* value = params.get(key);
    if (!value || !value->stringValue()) return std::nullopt;
    return *value->stringValue();
}

std::optional<bool> boolParam(const zent::JSONValue& params, std::string_view key) {
    const zent::JSONValue* value = params.get(key);
    return value ? value->boolValue() : std::nullopt;
}

std::optional<std::int64_t> intParam(const zent::JSONValue& params, std::string_view key) {
    const zent::JSONValue* value = params.get(key);
    return value ? value->intValue() : std::nullopt;
}

std::string requireString(const zent::JSONValue& params, std::string_view key) {
    auto value = stringParam(params, key);
    if (!value) throw zent::RPCError(zent::RPC::invalidParams, "缺少 " + std::string(key));
    return std::move(*value);
}

std::int64_t windowId(const zent::JSONValue& params) {
    if (auto win = stringParam(params, "win")) {
        constexpr std::string_view prefix = "note-";
        // A "win" that is text settles the matter: "note" or "other" gives 1 even beside an "id"
        // of 6.
        if (win->compare(0, prefix.size(), prefix) != 0) return 1;
        return strictInteger(std::string_view(*win).substr(prefix.size())).value_or(1);
    }
    if (params.get("id")) {
        auto id = intParam(params, "id");
        // Ids below 2 are folded here already, so -3 gives 1.
        return id && *id >= 2 ? *id : 1;
    }
    return 1;
}

std::string saveDirSetting(const zent::JSONValue& settings) {
    const zent::JSONValue* saveDir = zent::moduleSettingsOf(settings, "note").get("saveDir");
    return saveDir && saveDir->stringValue() ? *saveDir->stringValue() : std::string();
}

}  // namespace note
