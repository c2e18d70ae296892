#pragma once
// The AI chat provider a translation goes to, chosen afresh from the shell's configuration on
// every request, and the two wire forms it may speak (Anthropic Messages, OpenAI-style chat
// completions).
#include "ZentHTTP/HTTPClient.h"
#include "ZentProto/JSONValue.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace screenshot {

struct AIProviderCfg {
    std::string name;
    std::string baseUrl;  // trimmed of spaces and of "/" at both ends; never empty
    std::string apiKey;   // goes into a request header only, never into a message or a log
    std::string model;
    bool anthropic = false;

    static constexpr std::chrono::milliseconds defaultTimeout{30'000};

    // The default provider of the shell's answer to host.ai.config, else its first one; none
    // when there is no provider or the chosen one lacks a base URL, a key or a model.
    static std::optional<AIProviderCfg> pick(const zent::JSONValue& config);

    // baseUrl + "/" + path when baseUrl ends in "/v1", else baseUrl + "/v1/" + path; none
    // when that is no http or https URL.
    std::optional<std::string> endpoint(std::string_view path) const;

    // One chat request with the system prompt and the user's text. Throws RPCError -32602
    // "Base URL 无效" when the endpoint cannot be formed.
    zent::http::Request request(const std::string& system, const std::string& user,
                                std::chrono::milliseconds timeout = defaultTimeout) const;

    // The reply's text in this provider's form, or none.
    std::optional<std::string> text(const zent::JSONValue& reply) const;

    // The service's own explanation in an error reply, or none.
    static std::optional<std::string> errorMessage(const zent::JSONValue* reply);
};

}  // namespace screenshot
