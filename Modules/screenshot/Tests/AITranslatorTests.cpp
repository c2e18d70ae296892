/*
 * Checks how a provider is picked from JSON settings, how its URL and request are built, and how
 * replies and failures become a TranslateResult. The picking and building tests need no server.
 * The fixture's tests talk to a local fake server that answers with whatever reply_ holds, and
 * then inspect the last request it received. The final test drives AITranslator through a callback
 * that supplies the settings, and counts how often it is asked.
 */
#include "screenshot/Core/AITranslator.h"

#include "ZentHTTP/FakeHTTPServer.h"
#include "ZentProto/RPC.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace screenshot {
namespace {

using namespace std::chrono_literals;
using zent::JSONValue;
using zent::http::FakeHTTPServer;
using zent::http::ReceivedRequest;
using zent::http::Response;
using ::testing::HasSubstr;

// Expected both when the settings list no provider and when asking for them throws.
const char* notConfigured = "还没配置 AI 模型:请到 设置 → AI 模型 添加 Provider";

// Takes only the members and adds the braces itself, so a table row can hold the bare members and
// also serve as its own failure label.
JSONValue provider(const std::string& fields) {
    return JSONValue::parse("{" + fields + "}");
}

// Without a wanted id the defaultProvider key is left out altogether, which lets the tests tell a
// missing key from one that matches nobody.
JSONValue config(std::vector<JSONValue> providers, std::optional<std::string> wanted = std::nullopt) {
    JSONValue::Object object;
    object.set("providers", JSONValue(JSONValue::Array(std::move(providers))));
    if (wanted) object.set("defaultProvider", *wanted);
    return JSONValue(std::move(object));
}

TEST(AIProviderPick, ChoosesTheDefaultProviderElseTheFirst) {
    JSONValue a = provider(R"("id": "a", "name": "A", "baseUrl": "https://a.example", "apiKey": "ka", "defaultModel": "ma")");
    JSONValue b = provider(R"("id": "b", "name": "B", "baseUrl": "https://b.example", "apiKey": "kb", "defaultModel": "mb")");
    // The wanted provider stands second, so taking the first regardless would fail here; the match
    // is on the id "b", not the name "B".
    EXPECT_EQ(AIProviderCfg::pick(config({a, b}, "b"))->name, "B");
    EXPECT_EQ(AIProviderCfg::pick(config({a, b}))->name, "A");           // no defaultProvider
    EXPECT_EQ(AIProviderCfg::pick(config({a, b}, "zzz"))->name, "A");    // naming nobody
    EXPECT_FALSE(AIProviderCfg::pick(config({})));
    // Settings of the wrong shape mean no provider rather than an exception: here the list is an
    // object, and on the next line there are no settings at all.
    EXPECT_FALSE(AIProviderCfg::pick(JSONValue::parse(R"({"providers": {"id": "a"}})")));
    EXPECT_FALSE(AIProviderCfg::pick(JSONValue()));
}

TEST(AIProviderPick, TrimsFieldsFallsBackToTheFirstModelAndDerivesTheForm) {
    struct Case {
        const char* fields;
        std::optional<AIProviderCfg> expected;
    };
    // Blanks and the final slash come off the base URL, and blanks off the key and default model.
    // A model taken from the list keeps its blanks ("first "), and only the first entry counts:
    // with [3, "m"] the provider is refused. An explicit flavor beats the host, so "Anthropic"
    // with a capital yields false even on api.anthropic.com. An empty flavor counts as none, and
    // the host is then matched without regard to case.
    const Case cases[] = {
        {R"("name": "N", "baseUrl": " https://x.example/v1/ ", "apiKey": " k ", "defaultModel": " m ")",
         AIProviderCfg{"N", "https://x.example/v1", "k", "m", false}},
        {R"("baseUrl": "https://x.example", "apiKey": "k", "defaultModel": "  ", "models": ["first ", "second"])",
         AIProviderCfg{"", "https://x.example", "k", "first ", false}},
        {R"("baseUrl": "https://x.example", "apiKey": "k", "defaultModel": "", "models": [])", std::nullopt},
        {R"("baseUrl": "https://x.example", "apiKey": "k", "models": [3, "m"])", std::nullopt},
        {R"("baseUrl": "https://x.example", "apiKey": "  ", "defaultModel": "m")", std::nullopt},
        {R"("baseUrl": "//", "apiKey": "k", "defaultModel": "m")", std::nullopt},
        {R"("baseUrl": "https://x.example", "apiKey": 42, "defaultModel": "m")", std::nullopt},
        // The form: an explicit flavor decides, letter case included; else the base URL.
        {R"("baseUrl": "https://x.example", "apiKey": "k", "defaultModel": "m", "flavor": "anthropic")",
         AIProviderCfg{"", "https://x.example", "k", "m", true}},
        {R"("baseUrl": "https://api.anthropic.com", "apiKey": "k", "defaultModel": "m", "flavor": "Anthropic")",
         AIProviderCfg{"", "https://api.anthropic.com", "k", "m", false}},
        {R"("baseUrl": "https://API.Anthropic.com", "apiKey": "k", "defaultModel": "m")",
         AIProviderCfg{"", "https://API.Anthropic.com", "k", "m", true}},
        {R"("baseUrl": "https://api.anthropic.com", "apiKey": "k", "defaultModel": "m", "flavor": "")",
         AIProviderCfg{"", "https://api.anthropic.com", "k", "m", true}},
    };
    for (const Case& c : cases) {
        std::optional<AIProviderCfg> picked = AIProviderCfg::pick(config({provider(c.fields)}));
        // This must be an ASSERT: the comparisons below dereference both optionals, and the loop
        // may go on only when both are filled or both empty.
        ASSERT_EQ(picked.has_value(), c.expected.has_value()) << c.fields;
        if (!picked) continue;
        // Fields are compared one at a time, so a failure shows which field of which row differs.
        EXPECT_EQ(picked->name, c.expected->name) << c.fields;
        EXPECT_EQ(picked->baseUrl, c.expected->baseUrl) << c.fields;
        EXPECT_EQ(picked->apiKey, c.expected->apiKey) << c.fields;
        EXPECT_EQ(picked->model, c.expected->model) << c.fields;
        EXPECT_EQ(picked->anthropic, c.expected->anthropic) << c.fields;
    }
}

TEST(AIProviderEndpoint, InsertsTheVersionOnlyWhenTheBaseLacksIt) {
    auto endpoint = [](std::string base) { return AIProviderCfg{"", std::move(base), "k", "m", false}.endpoint("chat/completions"); };
    EXPECT_EQ(endpoint("https://x.example/v1"), "https://x.example/v1/chat/completions");
    EXPECT_EQ(endpoint("https://x.example/api"), "https://x.example/api/v1/chat/completions");
    // "/v10" merely begins like "/v1", so the version is still inserted; a plain search for "/v1"
    // would fail here.
    EXPECT_EQ(endpoint("https://x.example/v10"), "https://x.example/v10/v1/chat/completions");
    // The result is an optional, and a base that cannot be used leaves it empty instead of
    // throwing; request is the one that throws.
    EXPECT_FALSE(endpoint("not a url"));
    EXPECT_FALSE(endpoint("file:///etc"));  // only web services
}

TEST(AIProviderRequest, BuildsEitherWireForm) {
    AIProviderCfg openai{"", "https://x.example/v1", "sk-1", "gpt", false};
    zent::http::Request request = openai.request("SYS", "USER");
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://x.example/v1/chat/completions");
    EXPECT_EQ(request.timeout, 30s);
    // The order of the headers is free, but a missing or additional one fails the match.
    EXPECT_THAT(request.headers, ::testing::UnorderedElementsAre(std::pair<std::string, std::string>{"Content-Type", "application/json"},
                                                                 std::pair<std::string, std::string>{"Authorization", "Bearer sk-1"}));
    // Both sides are parsed first, so the spacing of the body does not matter.
    EXPECT_EQ(JSONValue::parse(request.body), JSONValue::parse(R"({"model": "gpt", "temperature": 0.2, "messages": [
        {"role": "system", "content": "SYS"}, {"role": "user", "content": "USER"}]})"));

    AIProviderCfg anthropic{"", "https://x.example", "sk-2", "claude", true};
    request = anthropic.request("SYS", "USER");
    // This base has no version, so the path also shows that "/v1" is inserted for this form.
    EXPECT_EQ(request.url, "https://x.example/v1/messages");
    EXPECT_THAT(request.headers, ::testing::UnorderedElementsAre(std::pair<std::string, std::string>{"Content-Type", "application/json"},
                                                                 std::pair<std::string, std::string>{"x-api-key", "sk-2"},
                                                                 std::pair<std::string, std::string>{"anthropic-version", "2023-06-01"}));
    // The system prompt is a field of its own here, not the first message as in the other form,
    // and max_tokens takes the place of temperature.
    EXPECT_EQ(JSONValue::parse(request.body), JSONValue::parse(R"({"model": "claude", "max_tokens": 4096, "system": "SYS",
        "messages": [{"role": "user", "content": "USER"}]})"));

    // ADD_FAILURE is reached only if request returns without throwing. The comparison then takes
    // in the error's code and its text.
    try {
        AIProviderCfg{"", "::", "k", "m", false}.request("S", "U");
        ADD_FAILURE() << "a broken base URL was accepted";
    } catch (const zent::RPCError& error) {
        EXPECT_EQ(error, zent::RPCError(zent::RPC::invalidParams, "Base URL 无效"));
    }
}

class AITranslateTest : public ::testing::Test {
protected:
    // The handler captures this and reads reply_ when a request arrives, so a test can change the
    // answer between two calls without a new server.
    AITranslateTest() : server_([this](const ReceivedRequest&) { return reply_; }) {}

    AIProviderCfg openai() const { return AIProviderCfg{"P", server_.baseURL(), "sk-secret", "m", false}; }
    AIProviderCfg anthropic() const { return AIProviderCfg{"P", server_.baseURL(), "sk-secret", "m", true}; }
    // Fits only the chat/completions form, where the system prompt is the first message. At least
    // one request must have reached the server, since back() and the dereferences are not checked.
    std::string systemPrompt() const {
        return *JSONValue::parse(server_.requests().back().body).get("messages")->arrayValue()->front().get("content")->stringValue();
    }

    Response reply_{200, {{"Content-Type", "application/json"}}, R"({"choices": [{"message": {"content": "  Hello\n"}}]})"};
    // Keep this after reply_: members are destroyed in reverse order, so the server goes before
    // the reply its handler reads.
    FakeHTTPServer server_;
};

TEST_F(AITranslateTest, ReadsTheTranslationOfEitherForm) {
    // The prepared content is "  Hello\n", so this result also shows that blanks around the
    // translation are removed.
    EXPECT_EQ(aiTranslate("你好", "en", openai()), (TranslateResult{"Hello", "en", true, std::nullopt}));
    EXPECT_EQ(server_.requests().back().target, "/v1/chat/completions");
    // The received headers are looked up in lower case, although the request was built with
    // "Authorization".
    EXPECT_EQ(server_.requests().back().headers.at("authorization"), "Bearer sk-secret");
    EXPECT_EQ(*JSONValue::parse(server_.requests().back().body).get("messages")->arrayValue()->back().get("content"),
              JSONValue("你好"));  // the text goes unchanged
    EXPECT_THAT(systemPrompt(), HasSubstr("into English."));

    // The two text blocks are joined to "你好"; the tool_use block between them has a text member
    // too and must still be left out.
    reply_.body = R"({"content": [{"type": "text", "text": "你"}, {"type": "tool_use", "text": "x"}, {"type": "text", "text": "好"}]})";
    TranslateResult result = aiTranslate("hi", "ja", anthropic());
    EXPECT_EQ(result, (TranslateResult{"你好", "ja", true, std::nullopt}));
    EXPECT_EQ(server_.requests().back().target, "/v1/messages");
    EXPECT_EQ(server_.requests().back().headers.at("x-api-key"), "sk-secret");
    // Any target but "en" asks for Simplified Chinese.
    EXPECT_THAT(*JSONValue::parse(server_.requests().back().body).get("system")->stringValue(),
              HasSubstr("into Simplified Chinese (简体中文)."));
}

TEST_F(AITranslateTest, FailuresBecomeMessagesForTheUser) {
    // Ten characters longer than the 120 that a message may quote.
    const std::string longReason(130, 'x');
    struct Case {
        long status;
        std::string body;
        bool anthropicForm;
        std::string message;
    };
    // The reason may be a string under "error" or the "message" inside it; when neither can be
    // read, the status stands alone. A 200 reply without usable text is a failure as well,
    // including one with only blanks. Only the first choice is consulted: its content 5 is no
    // string, and "later" in the second is not used instead.
    const Case cases[] = {
        {401, R"({"error": {"message": ")" + longReason + R"("}})", false, "AI 服务返回 401(" + longReason.substr(0, 120) + ")"},
        {429, R"({"error": "slow down"})", false, "AI 服务返回 429(slow down)"},
        {500, "<html>oops</html>", false, "AI 服务返回 500"},
        {404, R"({"error": {"code": 5}})", false, "AI 服务返回 404"},
        {200, "not json", false, "AI 回包里没有译文(接口不兼容?)"},
        {200, R"({"choices": []})", false, "AI 回包里没有译文(接口不兼容?)"},
        {200, R"({"choices": [{"message": {"content": " \n\t "}}]})", false, "AI 回包里没有译文(接口不兼容?)"},
        {200, R"({"choices": [{"message": {"content": 5}}, {"message": {"content": "later"}}]})", false,
         "AI 回包里没有译文(接口不兼容?)"},
        {200, R"({"content": [{"type": "image"}]})", true, "AI 回包里没有译文(接口不兼容?)"},
    };
    for (const Case& c : cases) {
        reply_ = Response{c.status, {}, c.body};
        TranslateResult result = aiTranslate("text", "zh-Hans", c.anthropicForm ? anthropic() : openai());
        // A failed translation still carries the requested target, while its text stays empty.
        EXPECT_EQ(result, (TranslateResult{"", "zh-Hans", false, c.message})) << c.body;
        // The message is shown to the user, so the API key must not turn up in it.
        EXPECT_EQ(result.message->find("sk-secret"), std::string::npos);
    }
}

TEST_F(AITranslateTest, ErrorReasonsAreCutAtCharactersNotBytes) {
    // The 119 letters and the first Chinese character make exactly 120 characters but 122 bytes; a
    // cut after 120 bytes would split that character.
    const std::string reason = std::string(119, 'x') + "错误原因";
    reply_ = Response{400, {}, R"({"error": {"message": ")" + reason + R"("}})"};
    EXPECT_EQ(aiTranslate("t", "en", openai()).message, "AI 服务返回 400(" + std::string(119, 'x') + "错)");
}

TEST_F(AITranslateTest, AnUnreachableOrSilentServiceCannotBeConnected) {
    // The handler sleeps 1500 ms and the call below allows 300 ms, so the client gives up long
    // before an answer comes.
    server_.setHandler([](const ReceivedRequest&) {
        std::this_thread::sleep_for(1500ms);
        return Response{200, {}, "{}"};
    });
    EXPECT_EQ(aiTranslate("t", "en", openai(), 300ms), (TranslateResult{"", "en", false, "连不上 AI 服务"}));

    std::string closedURL;
    {
        // The inner block destroys this server before its address is used, leaving a well-formed
        // URL with no service behind it.
        FakeHTTPServer gone([](const ReceivedRequest&) { return Response{}; });
        closedURL = gone.baseURL();
    }
    EXPECT_EQ(aiTranslate("t", "en", AIProviderCfg{"", closedURL, "k", "m", false}),
              (TranslateResult{"", "en", false, "连不上 AI 服务"}));
    // A base URL that cannot be parsed gets a message of its own, so the user can tell a wrong
    // setting from a service that is down.
    EXPECT_EQ(aiTranslate("t", "en", AIProviderCfg{"", "ht tp://x", "k", "m", false}),
              (TranslateResult{"", "en", false, "AI 模型的 Base URL 无效"}));
}

TEST_F(AITranslateTest, TheTranslatorAsksTheShellEveryTimeAndPicksTheTarget) {
    int asked = 0;
    JSONValue answer = config({provider(R"("name": "Mine", "baseUrl": ")" + server_.baseURL() +
                                        R"(", "apiKey": "k", "defaultModel": "m1")")});
    // The callback holds answer by reference, so assigning to it further down changes what this
    // same translator sees next.
    AITranslator translator([&] {
        ++asked;
        return answer;
    });
    // With no target given, Chinese text goes to English and other text to Simplified Chinese, the
    // empty one included, because isMostlyChinese is false for it.
    EXPECT_EQ(translator.translate(TextParams{"今天天气很好", std::nullopt}).target, "en");
    EXPECT_EQ(translator.translate(TextParams{"good weather", std::nullopt}).target, "zh-Hans");
    EXPECT_EQ(translator.translate(TextParams{"", std::nullopt}).target, "zh-Hans");
    TranslateResult kept = translator.translate(TextParams{"x", std::string()});
    EXPECT_EQ(kept.target, "");  // a given target is kept, even an empty one
    EXPECT_THAT(systemPrompt(), HasSubstr("Simplified Chinese"));
    EXPECT_EQ(translator.status(), (AIStatus{true, "Mine", "m1"}));
    // Four translations and one status call make five questions, so nothing is kept from one call
    // to the next.
    EXPECT_EQ(asked, 5);

    answer = config({});
    EXPECT_EQ(translator.translate(TextParams{"x", "en"}), (TranslateResult{"", "en", false, notConfigured}));
    EXPECT_EQ(translator.status(), (AIStatus{false, "", ""}));

    // An exception from the callback does not reach the caller: it reads as not configured, and
    // the target is still chosen from the text.
    AITranslator refused([]() -> JSONValue { throw zent::RPCError(zent::RPC::timeout, "host.ai.config 调用超时"); });
    EXPECT_EQ(refused.translate(TextParams{"x", std::nullopt}), (TranslateResult{"", "zh-Hans", false, notConfigured}));
    EXPECT_EQ(refused.status(), (AIStatus{false, "", ""}));
}

}  // namespace
}  // namespace screenshot
