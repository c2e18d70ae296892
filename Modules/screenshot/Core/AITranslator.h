#pragma once
// translate.text and translate.aiStatus: translation through the AI chat service the user set
// up in the shell. Nothing here fails towards the bundle: every failure is a result with `ok`
// false and a message for the user, or a status that says "not configured".
#include "screenshot/Core/AIProviderCfg.h"
#include "screenshot/Shared/ShotTypes.h"

#include "ZentProto/JSONValue.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace screenshot {

// One translation through the provider. `target` "en" asks for English, anything else for
// Simplified Chinese.
TranslateResult aiTranslate(const std::string& text, const std::string& target, const AIProviderCfg& provider,
                            std::chrono::milliseconds timeout = AIProviderCfg::defaultTimeout);

class AITranslator {
public:
    // Fetches the shell's answer to host.ai.config; throws when the shell refuses, fails or
    // does not answer in time.
    using ConfigSource = std::function<zent::JSONValue()>;

    explicit AITranslator(ConfigSource config, std::chrono::milliseconds timeout = AIProviderCfg::defaultTimeout)
        : config_(std::move(config)), timeout_(timeout) {}

    TranslateResult translate(const TextParams& params) const;
    AIStatus status() const;

private:
    std::optional<AIProviderCfg> provider() const;

    ConfigSource config_;
    std::chrono::milliseconds timeout_;
};

}  // namespace screenshot
