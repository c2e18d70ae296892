/*
 * Decodes a module manifest from JSON text and answers lookups on the result. fromJSON hands the
 * text to the generic decoder, which is driven by the fields() templates in the header; only the
 * tray source needs a reader of its own, as it accepts two shapes and stores one. The lookups are
 * linear scans that compare names with canonicallyEqual, not with ==.
 */
#include "ZentProto/Manifest.h"

#include <algorithm>

namespace zent {

// The parameters put the optional strings last, while the initialisers follow the declaration
// order of the members.
ModuleManifest::CardAction::CardAction(std::string id_, std::string symbol_, std::string label_, std::string handler_,
                                       std::optional<std::string> onSymbol_, std::optional<std::string> onLabel_,
                                       std::optional<std::string> showWhen_)
    : id(std::move(id_)),
      symbol(std::move(symbol_)),
      onSymbol(std::move(onSymbol_)),
      label(std::move(label_)),
      onLabel(std::move(onLabel_)),
      handler(std::move(handler_)),
      showWhen(std::move(showWhen_)) {}

namespace {

// The raw form of the tray source while it is read; never kept or written.
struct TraySourceRaw {
    // Optional, so that read() can tell an absent key from an empty value.
    std::optional<std::string> mode;
    std::optional<std::string> label;
    std::optional<std::vector<ModuleManifest::TrayMode>> modes;
    template <class V>
    void fields(V& v) {
        v.optional("mode", mode);
        v.optional("label", label);
        v.optional("modes", modes);
    }
};

}  // namespace

void JSONCodec<ModuleManifest::TraySource>::read(const JSONValue& json, ModuleManifest::TraySource& out,
                                                  const CodecPath* path) {
    TraySourceRaw raw;
    decodeInto(json, raw, path);
    // Replaces whatever out held. "modes" wins when both forms are present, even if its list is
    // empty; with neither, no modes remain.
    out.modes.clear();
    if (raw.modes) {
        out.modes = std::move(*raw.modes);
    } else if (raw.mode) {
        // Without a label the mode serves as one: {"mode": "cpu"} becomes the pair cpu, cpu.
        out.modes.push_back({*raw.mode, raw.label.value_or(*raw.mode)});
    }
}

JSONValue JSONCodec<ModuleManifest::TraySource>::write(const ModuleManifest::TraySource& value) {
    // The single-mode form is read but never written back.
    return JSONValue::object({{"modes", encodeValue(value.modes)}});
}

ModuleManifest ModuleManifest::fromJSON(std::string_view text) {
    return decodeJSON<ModuleManifest>(text);
}

bool ModuleManifest::hasCapability(std::string_view name) const {
    return std::any_of(capabilities.begin(), capabilities.end(),
                       [&](const std::string& c) { return canonicallyEqual(c, name); });
}

const ModuleManifest::WindowSpec* ModuleManifest::window(std::string_view name) const {
    // With duplicate names the first window wins. The pointer refers into windows and lasts only
    // until that vector changes.
    for (const WindowSpec& spec : windows)
        if (canonicallyEqual(spec.name, name)) return &spec;
    return nullptr;
}

bool ModuleManifest::provides(std::string_view method) const {
    return std::any_of(services.provides.begin(), services.provides.end(),
                       [&](const ServiceMethod& s) { return canonicallyEqual(s.method, method); });
}

bool ModuleManifest::uses(std::string_view method) const {
    return std::any_of(services.uses.begin(), services.uses.end(),
                       [&](const std::string& s) { return canonicallyEqual(s, method); });
}

bool ModuleManifest::ownsTrayMode(std::string_view mode) const {
    return std::any_of(traySource.modes.begin(), traySource.modes.end(),
                       [&](const TrayMode& t) { return canonicallyEqual(t.mode, mode); });
}

}  // namespace zent
