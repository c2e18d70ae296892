#include "pomodoro/Core/RunLabel.h"

#include "ZentProto/UnicodeText.h"

namespace pomodoro {
namespace {

constexpr std::size_t maxLabelCharacters = 40;

}  // namespace

std::string runLabel(const std::optional<std::string>& given) {
    // Blank means tabs and space separators only: a label of line breaks is kept.
    if (!given || zent::trimSpacesAndTabs(*given).empty()) return "专注";
    // Cut in user-perceived characters, so that an emoji sequence or a letter with its marks
    // is never split.
    return zent::graphemePrefix(*given, maxLabelCharacters);
}

}  // namespace pomodoro
