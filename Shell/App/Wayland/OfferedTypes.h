#pragma once
// What to read of a copy offered under these MIME types, chosen before reading anything: a copy
// marked secret by its types is not read at all, the password-manager hint is read before the
// content, and only the one form the history keeps is fetched.
#include <optional>
#include <string>
#include <vector>

namespace zent::shell {

struct OfferReadPlan {
    bool concealed = false;           // marked secret by a type alone: nothing is read
    std::optional<std::string> hint;  // read first; its value may mark the copy secret
    std::vector<std::string> reads;   // the content, most wanted form first
};

OfferReadPlan planOfferReads(const std::vector<std::string>& types);

inline constexpr const char* passwordHintType = "x-kde-passwordManagerHint";
inline constexpr const char* concealedType = "application/x-nspasteboard-concealed-type";
inline constexpr const char* uriListType = "text/uri-list";

}  // namespace zent::shell
