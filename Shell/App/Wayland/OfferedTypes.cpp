#include "Wayland/OfferedTypes.h"

#include <algorithm>

namespace zent::shell {

namespace {

std::optional<std::string> firstOffered(const std::vector<std::string>& types, std::initializer_list<const char*> wanted) {
    for (const char* type : wanted)
        if (std::find(types.begin(), types.end(), type) != types.end()) return std::string(type);
    return std::nullopt;
}

}  // namespace

OfferReadPlan planOfferReads(const std::vector<std::string>& types) {
    OfferReadPlan plan;
    if (std::find(types.begin(), types.end(), concealedType) != types.end()) {
        plan.concealed = true;
        return plan;
    }
    plan.hint = firstOffered(types, {passwordHintType});
    // UTF-8 first: the bare text types may come in the copier's locale encoding.
    std::optional<std::string> text = firstOffered(types, {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "STRING", "TEXT"});
    if (firstOffered(types, {uriListType})) {
        // A list of web addresses is kept as its text; a list of files as the files.
        plan.reads.push_back(uriListType);
        if (text) plan.reads.push_back(*text);
        return plan;
    }
    std::optional<std::string> image = firstOffered(types, {"image/png"});
    if (!image) {
        auto any = std::find_if(types.begin(), types.end(), [](const std::string& t) { return t.rfind("image/", 0) == 0; });
        if (any != types.end()) image = *any;
    }
    if (image) plan.reads.push_back(*image);
    else if (text) plan.reads.push_back(*text);
    return plan;
}

}  // namespace zent::shell
