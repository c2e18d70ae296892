/*
 * Decides whether a request may see the share, and slows down guessing. A right PIN passed to
 * attempt is what earns the value made by cookie, and admits later looks for that token in the
 * request's headers. Failures are counted per client string in a map that attempt changes without
 * a lock, so calls must not overlap.
 */
#include "lanshare/Core/PinGate.h"

#include "lanshare/Core/RandomText.h"

#include <algorithm>

namespace lanshare {
namespace {

// Enough addresses for any real network; past it the ones no longer waiting are forgotten.
constexpr std::size_t maxRemembered = 4096;

}  // namespace

bool sameSecret(std::string_view a, std::string_view b) {
    const std::size_t length = std::max(a.size(), b.size());
    // Unequal lengths count as a difference from the start; otherwise the zero padding below would
    // make "12" equal to "12" followed by a NUL.
    unsigned difference = a.size() == b.size() ? 0u : 1u;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        difference |= static_cast<unsigned>(x ^ y);
    }
    return difference == 0;
}

bool PinGate::validPin(std::string_view pin) {
    return pin.size() >= 4 && pin.size() <= 6 && std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

PinGate::PinGate(std::string pin) {
    // Leaves both pin_ and token_ empty, which makes enabled() false and admits let everyone in.
    if (!validPin(pin)) return;
    pin_ = std::move(pin);
    token_ = randomHex(24);
}

bool PinGate::admits(const RequestHead& request) const {
    if (!enabled()) return true;
    const std::string* cookies = request.header("cookie");
    if (!cookies) return false;
    std::string_view rest = *cookies;
    bool admitted = false;
    while (!rest.empty()) {
        const std::size_t semicolon = rest.find(';');
        const std::string_view item = trimBlanks(rest.substr(0, semicolon));
        const std::size_t equals = item.find('=');
        // The search goes on after a cookie of this name, so a stale one ahead of the current one
        // does not shut the browser out.
        if (equals != std::string_view::npos && trimBlanks(item.substr(0, equals)) == cookieName)
            admitted |= sameSecret(trimBlanks(item.substr(equals + 1)), token_);
        if (semicolon == std::string_view::npos) break;
        rest.remove_prefix(semicolon + 1);
    }
    return admitted;
}

PinGate::Attempt PinGate::attempt(const std::string& client, std::string_view pin, std::int64_t nowMs) {
    auto found = failures_.find(client);
    // While the wait runs, even the right PIN is refused, and the try is not counted. The rest is
    // rounded up: 1500 ms left are reported as 2 seconds, never as 0.
    if (found != failures_.end() && nowMs < found->second.untilMs)
        return {Attempt::Outcome::tooSoon, (found->second.untilMs - nowMs + 999) / 1000};
    if (sameSecret(pin, pin_)) {
        if (found != failures_.end()) failures_.erase(found);
        return {Attempt::Outcome::accepted, 0};
    }
    if (found == failures_.end()) {
        // Those no longer waiting are forgotten first; if every one still waits, all are: the
        // memory stays bounded however many addresses guess.
        if (failures_.size() >= maxRemembered)
            std::erase_if(failures_, [nowMs](const auto& item) { return item.second.untilMs <= nowMs; });
        if (failures_.size() >= maxRemembered) failures_.clear();
        found = failures_.emplace(client, Failures{}).first;
    }
    Failures& failures = found->second;
    ++failures.count;
    std::int64_t waitMs = 0;
    // From the fifth failure on, each one doubles the wait: a second, two, four ... up to a minute.
    if (failures.count >= freeFailures)
        waitMs = std::min<std::int64_t>(maxWaitMs, std::int64_t{1000} << std::min(failures.count - freeFailures, 20));
    // Without a wait this equals nowMs, so the next try is heard at once. The fifth failure gives
    // 1000 << 0 = 1 second, the tenth 32, and the eleventh is cut from 64 to 60.
    failures.untilMs = nowMs + waitMs;
    return {Attempt::Outcome::wrong, waitMs / 1000};
}

std::string PinGate::cookie() const {
    return std::string(cookieName) + "=" + token_ + "; Path=/; HttpOnly; SameSite=Lax";
}

}  // namespace lanshare
