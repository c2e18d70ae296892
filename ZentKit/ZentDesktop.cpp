/*
 * Keeps one process-wide source of desktop facts and asks it anew on each query; until one is
 * provided, the answer is nullopt.
 */
#include "ZentKit/ZentDesktop.h"

namespace zent::ZentDesktop {
namespace {

std::function<ZentDesktopFacts()>& provider() {
    static std::function<ZentDesktopFacts()> provided;
    return provided;
}

}  // namespace

void provide(std::function<ZentDesktopFacts()> facts) { provider() = std::move(facts); }

std::optional<ZentDesktopFacts> facts() {
    if (!provider()) return std::nullopt;
    return provider()();
}

}  // namespace zent::ZentDesktop
