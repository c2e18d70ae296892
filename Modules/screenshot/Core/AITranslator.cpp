/*
 * Translates a text through the provider that the shell's configuration names. translate() settles
 * the target language, fetches the configuration and hands over to aiTranslate(), which builds the
 * request, sends it, parses the body and then judges the status. The failures caught on the way
 * come back as results with a message, built by failed(). No configuration is kept between calls,
 * so a changed one counts from the next call.
 */
#include "screenshot/Core/AITranslator.h"

#include "ZentProto/UnicodeText.h"

namespace screenshot {
namespace {

TranslateResult failed(const std::string& target, std::string message) {
    return TranslateResult{"", target, false, std::move(message)};
}

}  // namespace

TranslateResult aiTranslate(const std::string& text, const std::string& target, const AIProviderCfg& provider,
                            std::chrono::milliseconds timeout) {
    const std::string language = target == "en" ? "English" : "Simplified Chinese (简体中文)";
    const std::string system = "You are a professional translation engine. Translate the user's text into " + language +
                               ". Keep the original line breaks, numbers, code and URLs. Output only the translation, "
                               "without any explanation, notes or quotes.";
    zent::http::Request request;
    try {
        request = provider.request(system, text, timeout);
    } catch (const std::exception&) {
        return failed(target, "AI 模型的 Base URL 无效");
    }
    zent::http::Response response;
    try {
        response = zent::http::perform(request);
    } catch (const std::exception&) {
        return failed(target, "连不上 AI 服务");
    }
    std::optional<zent::JSONValue> reply;
    try {
        reply = zent::JSONValue::parse(response.body);
    } catch (const std::exception&) {
        // Not JSON (an HTML error page, say): the status below still explains the failure.
    }
    // The status is judged only after parsing, since both outcomes use the reply: one for the
    // text, the other for the reason.
    if (response.status >= 200 && response.status <= 299) {
        std::optional<std::string> translated = reply ? provider.text(*reply) : std::nullopt;
        // A reply of nothing but whitespace counts as no translation.
        std::string trimmed = translated ? zent::trimWhitespace(*translated) : std::string();
        if (trimmed.empty()) return failed(target, "AI 回包里没有译文(接口不兼容?)");
        return TranslateResult{std::move(trimmed), target, true, std::nullopt};
    }
    std::string message = "AI 服务返回 " + std::to_string(response.status);
    // At most 120 characters of the service's text are added, cut between graphemes so that no
    // character is split.
    if (auto reason = AIProviderCfg::errorMessage(reply ? &*reply : nullptr))
        message += "(" + zent::graphemePrefix(*reason, 120) + ")";
    return failed(target, std::move(message));
}

std::optional<AIProviderCfg> AITranslator::provider() const {
    zent::JSONValue config;
    try {
        config = config_();
    } catch (const std::exception&) {
        return std::nullopt;  // a shell that cannot tell is a shell without a provider
    }
    return AIProviderCfg::pick(config);
}

TranslateResult AITranslator::translate(const TextParams& params) const {
    // Without a given target, mostly Chinese text goes to English and other text to Simplified
    // Chinese.
    const std::string target = params.target ? *params.target : TranslateLang::isMostlyChinese(params.text) ? "en" : "zh-Hans";
    std::optional<AIProviderCfg> chosen = provider();
    if (!chosen) return failed(target, "还没配置 AI 模型:请到 设置 → AI 模型 添加 Provider");
    return aiTranslate(params.text, target, *chosen, timeout_);
}

// Sends nothing to the AI service: true means only that a complete provider is configured.
AIStatus AITranslator::status() const {
    std::optional<AIProviderCfg> chosen = provider();
    if (!chosen) return AIStatus{false, "", ""};
    return AIStatus{true, chosen->name, chosen->model};
}

}  // namespace screenshot
