#pragma once
// The optional PIN in front of the share. A browser that gave the right PIN gets a cookie with
// a random token of this sharing session (never the PIN itself); both are compared in constant
// time. An address that keeps guessing wrong is made to wait longer after each failure.
#include "lanshare/Core/RequestHead.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lanshare {

class PinGate {
public:
    static constexpr const char* cookieName = "zent_pin";
    // Failures an address may make before it has to wait.
    static constexpr int freeFailures = 5;
    static constexpr std::int64_t maxWaitMs = 60000;

    // pin: 4 to 6 digits; anything else leaves the share open.
    explicit PinGate(std::string pin);

    bool enabled() const { return !pin_.empty(); }
    // True when no PIN is asked for, or the request carries this session's token.
    bool admits(const RequestHead& request) const;

    struct Attempt {
        enum class Outcome { accepted, wrong, tooSoon } outcome;
        std::int64_t waitSeconds = 0;  // before the next try is heard (tooSoon, or wrong past the free ones)
    };
    Attempt attempt(const std::string& client, std::string_view pin, std::int64_t nowMs);

    // The Set-Cookie value that admits the browser from now on.
    std::string cookie() const;

    static bool validPin(std::string_view pin);

private:
    struct Failures {
        int count = 0;
        std::int64_t untilMs = 0;
    };

    std::string pin_;
    std::string token_;
    std::unordered_map<std::string, Failures> failures_;
};

// Equal bytes, in a time that depends on the lengths only.
bool sameSecret(std::string_view a, std::string_view b);

}  // namespace lanshare
