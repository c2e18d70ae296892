#pragma once
// Translation on the machine. The desktop offers no translation service to programs, so on
// this platform every pair counts as unsupported and the result points the user to the AI
// engine; the record has the same shape as the backend's, so callers treat both engines alike.
#include "screenshot/Shared/ShotTypes.h"

#include <functional>
#include <string>

namespace screenshot {

class SystemTranslator {
public:
    // Whether the platform has a translation service at all (decides the settings' pack row).
    static bool isAvailable();
    // The source language for a target: Chinese into English, anything else from English.
    static std::string sourceLanguage(const std::string& text, const std::string& target);
    // The Simplified Chinese name of a language identifier, else the identifier.
    static std::string displayName(const std::string& identifier);
    // Never fails; the answer comes before the call returns.
    static void translate(const std::string& text, const std::string& target, std::function<void(TranslateResult)> done);
};

}  // namespace screenshot
