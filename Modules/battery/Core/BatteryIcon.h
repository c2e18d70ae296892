#pragma once
// The tray picture of the machine's battery: a small horizontal battery with five charge
// cells coloured by the level, and a lightning bolt while charging.
#include <cstdint>
#include <string>

namespace battery {

constexpr int iconWidth = 44;
constexpr int iconHeight = 22;

// How many of the cells are lit: while charging the fifth cell makes room for the bolt, so
// the charge is spread over four.
std::int64_t litCells(std::int64_t pct, bool charging);

// 44 × 22 pixels, rows top to bottom, straight (not premultiplied) RGBA: 3872 bytes.
std::string batteryIcon(std::int64_t pct, bool charging);

// Names the picture, so that the tray gets a new one only when it would look different.
std::string batteryIconKey(std::int64_t pct, bool charging);

}  // namespace battery
