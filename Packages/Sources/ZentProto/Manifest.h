/*
 * Describes a module manifest as nested plain structs, and gives the record codec what it needs to
 * read and write them. Most structs have a fields() template that passes a visitor the JSON key,
 * the member and, where the key may be left out, its default. Members are visited in the order
 * written, and some defaults are built from a member visited earlier, so that order matters.
 * WidgetSpec and TraySource have no fields() and use the JSONCodec specialisations at the end
 * instead. Equality is memberwise throughout.
 */
#pragma once
// The module manifest: the JSON description of one module that the shell reads.
#include "ZentProto/JSONValue.h"
#include "ZentProto/RecordCodec.h"

#include <optional>
#include <string>
#include <vector>

namespace zent {

struct ModuleManifest {
    struct ProcessSpec {
        std::string exec;
        // The default stands here for objects built in C++ and again in fields() for JSON without
        // the key; change both together, here and in the other structs.
        bool keepAlive = true;
        std::int64_t rpc = 1;
        bool operator==(const ProcessSpec&) const = default;
        template <class V>
        void fields(V& v) {
            // Only "exec" has to be present; {"exec": "run"} is a complete process description.
            v.required("exec", exec);
            v.defaulted("keepAlive", keepAlive, true);
            v.defaulted("rpc", rpc, 1);
        }
    };

    struct UISpec {
        std::string bundle;
        std::string kitMin = "1.0";
        std::int64_t rpc = 1;
        bool operator==(const UISpec&) const = default;
        template <class V>
        void fields(V& v) {
            v.required("bundle", bundle);
            v.defaulted("kitMin", kitMin, "1.0");
            v.defaulted("rpc", rpc, 1);
        }
    };

    struct CardAction {
        std::string id;
        std::string symbol = "circle";
        std::optional<std::string> onSymbol;
        std::string label;
        std::optional<std::string> onLabel;
        std::string handler = "event";
        // Unset is distinct from an empty string here, as with onSymbol and onLabel, which is why
        // these have no textual default.
        std::optional<std::string> showWhen;

        // Declaring the constructor below suppresses the implicit default one, which
        // CardSpec::afterDecode needs: vector::resize requires a default-constructible element.
        CardAction() = default;
        CardAction(std::string id, std::string symbol, std::string label, std::string handler,
                   std::optional<std::string> onSymbol = {}, std::optional<std::string> onLabel = {},
                   std::optional<std::string> showWhen = {});
        bool operator==(const CardAction&) const = default;
        template <class V>
        void fields(V& v) {
            v.required("id", id);
            v.defaulted("symbol", symbol, "circle");
            v.optional("onSymbol", onSymbol);
            // Falls back to the id, so "id" has to be visited first: {"id": "mute"} gets the label
            // "mute".
            v.defaulted("label", label, id);
            v.optional("onLabel", onLabel);
            v.defaulted("handler", handler, "event");
            v.optional("showWhen", showWhen);
        }
    };

    struct CardSpec {
        static constexpr std::size_t maxActions = 3;
        bool defaultVisible = true;
        std::vector<CardAction> actions;
        bool operator==(const CardSpec&) const = default;
        template <class V>
        void fields(V& v) {
            v.defaulted("defaultVisible", defaultVisible, true);
            v.defaulted("actions", actions, std::vector<CardAction>{});
        }
        // A card has room for three buttons; further ones are dropped, not refused.
        void afterDecode() {
            // The first three stay: five actions shrink to indexes 0 to 2. The size test matters,
            // since a bare resize would pad a shorter list with default actions.
            if (actions.size() > maxActions) actions.resize(maxActions);
        }
    };

    // Its presence is all it says.
    struct WidgetSpec {
        bool operator==(const WidgetSpec&) const = default;
    };

    struct PanelSpec {
        // An absent card leaves this empty, whereas "card": {} yields a CardSpec with its
        // defaults, visible and without actions.
        std::optional<CardSpec> card;
        std::optional<WidgetSpec> widget;
        bool operator==(const PanelSpec&) const = default;
        template <class V>
        void fields(V& v) {
            v.optional("card", card);
            v.optional("widget", widget);
        }
    };

    // Each key has its own default, so a manifest need name only what differs: {"resizable": true}
    // still gives a floating panel.
    struct WindowStyle {
        std::string kind = "panel";
        std::string material = "hudWindow";
        std::string level = "floating";
        bool activates = true;
        std::string remember = "position";
        std::string spaces = "all";
        bool resizable = false;
        bool shadow = true;
        bool clear = false;
        bool transient = false;
        bool operator==(const WindowStyle&) const = default;
        template <class V>
        void fields(V& v) {
            v.defaulted("kind", kind, "panel");
            v.defaulted("material", material, "hudWindow");
            v.defaulted("level", level, "floating");
            v.defaulted("activates", activates, true);
            v.defaulted("remember", remember, "position");
            v.defaulted("spaces", spaces, "all");
            v.defaulted("resizable", resizable, false);
            v.defaulted("shadow", shadow, true);
            v.defaulted("clear", clear, false);
            v.defaulted("transient", transient, false);
        }
    };

    struct WindowSpec {
        std::string name;
        std::optional<std::string> title;
        // A window without a size is 360 by 280; the two values default independently, so giving
        // only a width keeps the height at 280.
        double width = 360;
        double height = 280;
        WindowStyle style;
        bool operator==(const WindowSpec&) const = default;
        template <class V>
        void fields(V& v) {
            v.required("name", name);
            v.optional("title", title);
            v.defaulted("width", width, 360.0);
            v.defaulted("height", height, 280.0);
            // Without "style" the window gets the member defaults of WindowStyle, the same values
            // its own fields() lists.
            v.defaulted("style", style, WindowStyle{});
        }
    };

    struct SettingsSpec {
        bool page = true;
        std::vector<std::string> secretKeys;
        bool operator==(const SettingsSpec&) const = default;
        template <class V>
        void fields(V& v) {
            v.defaulted("page", page, true);
            v.defaulted("secretKeys", secretKeys, std::vector<std::string>{});
        }
    };

    struct HotkeySpec {
        std::string action;
        std::string defaultKey;  // JSON key "default"
        std::string label;
        std::string handler;
        bool primary = false;
        bool operator==(const HotkeySpec&) const = default;
        template <class V>
        void fields(V& v) {
            v.required("action", action);
            v.defaulted("default", defaultKey, "");
            v.defaulted("label", label, action);
            // Built from the action, which must therefore already be read: "toggle" gives the
            // handler "ui:toggle". The label above depends on the same order.
            v.defaulted("handler", handler, "ui:" + action);
            v.defaulted("primary", primary, false);
        }
    };

    struct TrayMode {
        std::string mode;
        std::string label;
        bool operator==(const TrayMode&) const = default;
        template <class V>
        void fields(V& v) {
            v.required("mode", mode);
            // Required inside a "modes" list. The fallback from label to mode exists only for the
            // single-mode form, in the TraySource codec.
            v.required("label", label);
        }
    };

    struct ServiceMethod {
        std::string method;
        std::string label;
        bool operator==(const ServiceMethod&) const = default;
        template <class V>
        void fields(V& v) {
            v.required("method", method);
            // An absent label stays empty; unlike the label of a hotkey, it does not borrow the
            // method name.
            v.defaulted("label", label, "");
        }
    };

    struct ServicesSpec {
        std::vector<ServiceMethod> provides;
        std::vector<std::string> uses;
        bool operator==(const ServicesSpec&) const = default;
        template <class V>
        void fields(V& v) {
            v.defaulted("provides", provides, std::vector<ServiceMethod>{});
            v.defaulted("uses", uses, std::vector<std::string>{});
        }
    };

    // The tray modes; on the wire an object, either {"modes": [...]} or the older
    // single-mode form {"mode", "label"}.
    struct TraySource {
        // Empty when the manifest has no "traySource", in which case ownsTrayMode() is false for
        // every mode.
        std::vector<TrayMode> modes;
        bool operator==(const TraySource&) const = default;
    };

    std::int64_t schema = 1;
    std::string id;
    std::string name;
    std::string hint;
    std::string symbol = "square.grid.2x2";
    std::optional<std::string> iconSvg;
    std::string tint = "#8e8e93";
    std::string version;
    std::string minShell = "1.0.0";
    std::optional<ProcessSpec> process;
    std::optional<UISpec> ui;
    std::vector<std::string> capabilities;
    std::optional<PanelSpec> panel;
    std::vector<WindowSpec> windows;
    std::optional<SettingsSpec> settings;
    std::vector<HotkeySpec> hotkeys;
    TraySource traySource;
    ServicesSpec services;
    bool dev = false;
    std::string defaultDisplay = "card";
    std::vector<std::string> permissions;
    std::string category;
    std::string description;

    // Compares every member, so a new one takes part by itself. To be read and written it also
    // needs a line in fields().
    bool operator==(const ModuleManifest&) const = default;
    template <class V>
    void fields(V& v) {
        v.defaulted("schema", schema, 1);
        // This and "version" are the only keys required at the top level: {"id": "clock",
        // "version": "1"} is enough, and the name below then becomes "clock".
        v.required("id", id);
        v.defaulted("name", name, id);
        v.defaulted("hint", hint, "");
        v.defaulted("symbol", symbol, "square.grid.2x2");
        v.optional("iconSvg", iconSvg);
        v.defaulted("tint", tint, "#8e8e93");
        v.required("version", version);
        v.defaulted("minShell", minShell, "1.0.0");
        v.optional("process", process);
        v.optional("ui", ui);
        v.defaulted("capabilities", capabilities, std::vector<std::string>{});
        v.optional("panel", panel);
        v.defaulted("windows", windows, std::vector<WindowSpec>{});
        v.optional("settings", settings);
        v.defaulted("hotkeys", hotkeys, std::vector<HotkeySpec>{});
        // The codec specialisation below handles the value when the key is present; a missing key
        // means no tray modes.
        v.defaulted("traySource", traySource, TraySource{});
        v.defaulted("services", services, ServicesSpec{});
        v.defaulted("dev", dev, false);
        v.defaulted("defaultDisplay", defaultDisplay, "card");
        v.defaulted("permissions", permissions, std::vector<std::string>{});
        v.defaulted("category", category, "");
        v.defaulted("description", description, "");
    }

    static ModuleManifest fromJSON(std::string_view text);

    bool hasCapability(std::string_view name) const;
    // Returns null when no window has that name; otherwise a pointer into this manifest, which the
    // caller does not own.
    const WindowSpec* window(std::string_view name) const;
    bool provides(std::string_view method) const;
    bool uses(std::string_view method) const;
    bool ownsTrayMode(std::string_view mode) const;
};

// The struct has no members, so read() ignores the content of the value, and write() emits an
// empty object to keep the presence visible in the JSON.
template <>
struct JSONCodec<ModuleManifest::WidgetSpec> {
    static void read(const JSONValue&, ModuleManifest::WidgetSpec&, const CodecPath*) {}
    static JSONValue write(const ModuleManifest::WidgetSpec&) { return JSONValue(JSONObject()); }
    // All instances compare equal, so they must share one hash; any constant would do.
    static std::size_t hash(const ModuleManifest::WidgetSpec&) { return 1; }
};

// Declared in the header so that code decoding a manifest picks this codec for the two accepted
// shapes.
template <>
struct JSONCodec<ModuleManifest::TraySource> {
    static void read(const JSONValue& json, ModuleManifest::TraySource& out, const CodecPath* path);
    static JSONValue write(const ModuleManifest::TraySource& value);
    // Covers exactly what operator== compares, so equal sources hash alike.
    static std::size_t hash(const ModuleManifest::TraySource& value) { return hashValue(value.modes); }
};

}  // namespace zent
