/*
 * Turns the shell's provider configuration into one provider, builds the chat request for it and
 * reads the text or the error out of the reply. pick() fills the struct and decides once, in
 * `anthropic`, which wire form is spoken; request() and text() both branch on it, so a reply has
 * to be read with the struct that built its request. A member that is missing or has the wrong
 * type counts as absent when the JSON is read. request() throws when no web address can be formed.
 */
#include "screenshot/Core/AIProviderCfg.h"

#include "ZentProto/RPC.h"
#include "ZentProto/UnicodeText.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace screenshot {
namespace {

std::string stringAt(const zent::JSONValue& object, std::string_view key) {
    const zent::JSONValue* value = object.get(key);
    const std::string* text = value ? value->stringValue() : nullptr;
    return text ? *text : std::string();
}

// A text of slashes alone gives an empty string; without that return, substr() would throw.
// "/a/b//" has its first other character at 1 and its last at 3, which leaves "a/b".
std::string trimSlashes(std::string text) {
    std::size_t begin = text.find_first_not_of('/');
    if (begin == std::string::npos) return {};
    std::size_t end = text.find_last_not_of('/');
    return text.substr(begin, end - begin + 1);
}

}  // namespace

std::optional<AIProviderCfg> AIProviderCfg::pick(const zent::JSONValue& config) {
    const zent::JSONValue* list = config.get("providers");
    if (list == nullptr || list->arrayValue() == nullptr || list->arrayValue()->empty()) return std::nullopt;
    const auto& providers = *list->arrayValue();
    const std::string wanted = stringAt(config, "defaultProvider");
    auto chosen = std::find_if(providers.begin(), providers.end(), [&](const zent::JSONValue& provider) {
        const zent::JSONValue* id = provider.get("id");
        return id != nullptr && id->stringValue() != nullptr && *id->stringValue() == wanted;
    });
    // An unknown default id falls back to the first provider; the list was checked not to be
    // empty, which front() needs. If the chosen one turns out incomplete below, no other is tried.
    const zent::JSONValue& provider = chosen != providers.end() ? *chosen : providers.front();

    AIProviderCfg cfg;
    // Spaces go first, or a slash in front of a trailing space would stay.
    cfg.baseUrl = trimSlashes(zent::trimSpacesAndTabs(stringAt(provider, "baseUrl")));
    cfg.apiKey = zent::trimSpacesAndTabs(stringAt(provider, "apiKey"));
    cfg.model = zent::trimSpacesAndTabs(stringAt(provider, "defaultModel"));
    if (cfg.model.empty()) {
        const zent::JSONValue* models = provider.get("models");
        if (models != nullptr && models->arrayValue() != nullptr && !models->arrayValue()->empty()) {
            // A first entry that is not a string leaves the model empty, and the check below then
            // gives none.
            if (const std::string* first = models->arrayValue()->front().stringValue()) cfg.model = *first;
        }
    }
    if (cfg.baseUrl.empty() || cfg.apiKey.empty() || cfg.model.empty()) return std::nullopt;

    const std::string flavor = stringAt(provider, "flavor");
    if (!flavor.empty()) {
        // A stated flavor wins over the URL, and anything but exactly "anthropic" means the
        // OpenAI-style form.
        cfg.anthropic = flavor == "anthropic";
    } else {
        std::string lower = cfg.baseUrl;
        // The lambda takes unsigned char because std::tolower is undefined for negative values
        // other than EOF.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        cfg.anthropic = lower.find("anthropic") != std::string::npos;
    }
    cfg.name = stringAt(provider, "name");
    return cfg;
}

std::optional<std::string> AIProviderCfg::endpoint(std::string_view path) const {
    // The size check keeps size() - 3 from wrapping around on a short text. A base ending in "/v1"
    // gives "/v1/messages" and not "/v1/v1/messages".
    const bool hasVersion = baseUrl.size() >= 3 && baseUrl.compare(baseUrl.size() - 3, 3, "/v1") == 0;
    std::string url = baseUrl + (hasVersion ? "/" : "/v1/") + std::string(path);
    if (!zent::http::isWebURL(url)) return std::nullopt;
    return url;
}

zent::http::Request AIProviderCfg::request(const std::string& system, const std::string& user,
                                           std::chrono::milliseconds timeout) const {
    std::optional<std::string> url = endpoint(anthropic ? "messages" : "chat/completions");
    if (!url) throw zent::RPCError(zent::RPC::invalidParams, "Base URL 无效");
    zent::http::Request request;
    request.method = "POST";
    request.url = *url;
    request.timeout = timeout;
    request.headers = {{"Content-Type", "application/json"}};
    zent::JSONValue body;
    if (anthropic) {
        request.headers.emplace_back("x-api-key", apiKey);
        request.headers.emplace_back("anthropic-version", "2023-06-01");
        // This form takes the system prompt as a field of its own and requires max_tokens; the
        // other one sends the prompt as the first message.
        body = zent::JSONValue::object({
            {"model", model},
            {"max_tokens", 4096},
            {"system", system},
            {"messages", zent::JSONValue::array({zent::JSONValue::object({{"role", "user"}, {"content", user}})})},
        });
    } else {
        request.headers.emplace_back("Authorization", "Bearer " + apiKey);
        body = zent::JSONValue::object({
            {"model", model},
            {"temperature", 0.2},
            {"messages", zent::JSONValue::array({
                             zent::JSONValue::object({{"role", "system"}, {"content", system}}),
                             zent::JSONValue::object({{"role", "user"}, {"content", user}}),
                         })},
        });
    }
    request.body = body.write();
    return request;
}

std::optional<std::string> AIProviderCfg::text(const zent::JSONValue& reply) const {
    if (anthropic) {
        const zent::JSONValue* content = reply.get("content");
        if (content == nullptr || content->arrayValue() == nullptr) return std::nullopt;
        // Stays empty until a text block is found, so no text at all differs from an empty text.
        // Blocks "a" and "b" with another type between them give "ab".
        std::optional<std::string> joined;
        for (const zent::JSONValue& block : *content->arrayValue()) {
            const zent::JSONValue* type = block.get("type");
            const zent::JSONValue* text = block.get("text");
            if (type == nullptr || type->stringValue() == nullptr || *type->stringValue() != "text") continue;
            if (text == nullptr || text->stringValue() == nullptr) continue;
            joined = joined.value_or("") + *text->stringValue();
        }
        return joined;
    }
    const zent::JSONValue* choices = reply.get("choices");
    if (choices == nullptr || choices->arrayValue() == nullptr || choices->arrayValue()->empty()) return std::nullopt;
    const zent::JSONValue* content = choices->arrayValue()->front().get({"message", "content"});
    if (content == nullptr || content->stringValue() == nullptr) return std::nullopt;
    return *content->stringValue();
}

std::optional<std::string> AIProviderCfg::errorMessage(const zent::JSONValue* reply) {
    if (reply == nullptr) return std::nullopt;
    // Tries an object with a message first, then a plain string under "error".
    if (const zent::JSONValue* message = reply->get({"error", "message"}); message && message->stringValue())
        return *message->stringValue();
    if (const zent::JSONValue* error = reply->get("error"); error && error->stringValue()) return *error->stringValue();
    return std::nullopt;
}

}  // namespace screenshot
