#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace zent {

// What the shell hands a bundle's handle(): a card button or a hotkey, by its manifest id.
struct ModuleAction {
    enum class Kind { cardButton, hotkey };
    Kind kind = Kind::cardButton;
    std::string id;

    static ModuleAction cardButton(std::string id) { return {Kind::cardButton, std::move(id)}; }
    static ModuleAction hotkey(std::string id) { return {Kind::hotkey, std::move(id)}; }

    bool operator==(const ModuleAction&) const = default;
    std::size_t hash() const { return std::hash<std::string>{}(id) * 31 + static_cast<std::size_t>(kind); }
};

}  // namespace zent

template <>
struct std::hash<zent::ModuleAction> {
    std::size_t operator()(const zent::ModuleAction& action) const { return action.hash(); }
};
