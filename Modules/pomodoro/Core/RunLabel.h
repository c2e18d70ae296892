#pragma once
#include <optional>
#include <string>

namespace pomodoro {

// The label a new run gets: "专注" for nothing or only blanks, else the caller's text cut to 40
// user-perceived characters, its surrounding spaces kept.
std::string runLabel(const std::optional<std::string>& given);

}  // namespace pomodoro
